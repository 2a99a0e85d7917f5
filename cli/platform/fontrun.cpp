#include "fontrun.h"

#include "buttonfont.h"
#include "fontanswers.h"
#include "fontconfigstart.h"

#include <QRawFont>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qgenericunixfontdatabase_p.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace corvane::cli {

namespace {

// What this run did with fonts, for keeping fontconfig's answers for the next.
struct FontRun {
    bool platformInUse = false;
    FontEnvironment environment;
    bool checked = false;
    std::optional<PrintableSet> kept;
    std::string keptWhy;
    bool keptAnswersOffered = false; // they hold, and cover the text
    enum class Source { None, KeptAnswers, Configuration } source = Source::None;
    std::time_t configurationReadAt = 0;
    std::vector<EngineRequest> engines;
    bool otherEngines = false; // an engine of another font, or drawn with hinting or sub-pixels
};

FontRun &fontRun()
{
    static FontRun run;
    return run;
}

// The kept answers, read the first time they are asked for.
const std::optional<PrintableSet> &keptAnswers()
{
    FontRun &run = fontRun();
    if (!run.checked) {
        run.environment = fontEnvironment();
        run.kept = loadFontAnswers(run.environment, run.keptWhy);
        run.checked = true;
    }
    return run.kept;
}

// CORVANE_BUTTON_DEBUG_FONTS=1 tells on standard error where the fonts came from.
void tell(const std::string &message)
{
    if (!qEnvironmentVariableIsEmpty("CORVANE_BUTTON_DEBUG_FONTS"))
        std::fprintf(stderr, "corvane-button: fonts: %s\n", message.c_str());
}

// Qt's own fontconfig database, noting every engine it makes.
class RenderFontDatabase : public QGenericUnixFontDatabase {
public:
    QFontEngine *fontEngine(const QFontDef &fontDef, void *handle) override
    {
        QFontEngine *engine = QGenericUnixFontDatabase::fontEngine(fontDef, handle);
        if (!engine)
            return engine;
        FontRun &run = fontRun();
        const QFontEngine::FaceId face = engine->faceId();
        const EngineRequest request{fontDef.families.value(0).toStdString(),
                                    face.filename.toStdString(), face.index, fontDef.pixelSize};
        if (std::find(run.engines.begin(), run.engines.end(), request) == run.engines.end())
            run.engines.push_back(request);
        const bool greyUnhinted = fontDef.hintingPreference == QFont::PreferNoHinting &&
                                  (fontDef.styleStrategy & QFont::NoSubpixelAntialias) &&
                                  !(fontDef.styleStrategy & QFont::NoAntialias);
        if (face.filename != kEmbeddedButtonFont || !greyUnhinted)
            run.otherEngines = true;
        return engine;
    }
};

} // namespace

void noteRenderPlatformInUse()
{
    fontRun().platformInUse = true;
}

std::unique_ptr<QPlatformFontDatabase> startRenderFonts()
{
    FontRun &run = fontRun();
    if (run.keptAnswersOffered) {
        startEmptyFontconfig();
        run.source = FontRun::Source::KeptAnswers;
        tell("drawn with the kept answers; fontconfig's configuration not read");
    } else {
        run.configurationReadAt = std::time(nullptr);
        startFontconfig();
        run.source = FontRun::Source::Configuration;
    }
    return std::make_unique<RenderFontDatabase>();
}

void offerKeptFontAnswersTo(const QString &text)
{
    FontRun &run = fontRun();
    if (!run.platformInUse || run.source != FontRun::Source::None)
        return;
    const std::optional<PrintableSet> &printable = keptAnswers();
    if (!printable)
        tell("reading fontconfig's configuration: " + run.keptWhy);
    else if (!drawsAll(*printable, text.toStdString()))
        tell("reading fontconfig's configuration: the text needs more than the button font");
    else
        run.keptAnswersOffered = true;
}

void keepFontAnswersOfThisRun()
{
    FontRun &run = fontRun();
    // Only a run that read the configuration knows its answers, and only one that drew the
    // embedded font alone knows that nothing else (an installed "LCARS") takes its place.
    if (run.source != FontRun::Source::Configuration || run.engines.empty() || keptAnswers())
        return;
    if (run.otherEngines) {
        tell("answers not kept: more than the button font was drawn");
        return;
    }
    PrintableSet printable;
    const QRawFont raw = QRawFont::fromFont(buttonFace().font);
    for (std::size_t i = 0; i < printable.size(); ++i)
        printable[i] = raw.supportsCharacter(char32_t(0x20 + i));
    std::string why;
    if (saveFontAnswers(run.environment, run.engines, printable, run.configurationReadAt, why))
        tell("answers kept for the next run");
    else
        tell("answers not kept: " + why);
}

} // namespace corvane::cli
