#include "buttondrawer.h"

#include "buttonfont.h"
#include "composer.h"
#include "picturebox.h"
#include "programinfo.h"
#include "startbutton.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRawFont>

#include <optional>

namespace corvane::server {

namespace {

// The embedded font with no other font standing in for a character it lacks, as the renderer's
// --builtin-font draws, which leaves the system's fonts out: the same pixels on every machine.
const ButtonFace &embeddedFaceAlone()
{
    static const ButtonFace face = [] {
        ButtonFace alone = embeddedButtonFace();
        alone.font.setStyleStrategy(
            QFont::StyleStrategy(alone.font.styleStrategy() | QFont::NoFontMerging));
        return alone;
    }();
    return face;
}

} // namespace

void prepareButtonDrawing()
{
    (void)buttonFace();
    (void)embeddedFaceAlone();
    // The editor's start-up button, the page's first.
    ButtonRequest warmUp;
    warmUp.templateIndex = kStartTemplate;
    warmUp.text = startText();
    (void)drawButton(warmUp);
    warmUp.builtinFont = true;
    (void)drawButton(warmUp);
}

QByteArray drawButton(const ButtonRequest &request)
{
    // One picture box per thread and face: the renderer's own, and the embedded font's.
    thread_local std::optional<PictureBox> systemBox, embeddedBox;
    std::optional<PictureBox> &box = request.builtinFont ? embeddedBox : systemBox;
    if (!box)
        box.emplace(request.builtinFont ? makeButtonPictureBox(embeddedFaceAlone())
                                        : makeButtonPictureBox());
    cli::RenderOptions options;
    options.format = request.format;
    options.scale = request.scale;
    options.transparent = request.transparent;
    composeColouredButton(request.templateIndex, request.text,
                          cli::resolveColours(request.colours, {}), *box);
    return cli::encodeButton(*box, options);
}

namespace {

// The head table holds the font's revision and the whole file's checksum.
QByteArray headTable(const QFont &font)
{
    return QRawFont::fromFont(font).fontTable("head");
}

} // namespace

DrawingInputs currentDrawingInputs()
{
    const ButtonFace &face = buttonFace();
    DrawingInputs inputs;
    inputs.programVersion = cli::versionString().toUtf8();
    inputs.qtVersion = qVersion();
    inputs.family = face.font.family().toUtf8();
    inputs.lcars = face.isLcars;
    QCryptographicHash tables(QCryptographicHash::Sha256);
    tables.addData(headTable(face.font));
    tables.addData(headTable(embeddedFaceAlone().font));
    inputs.faceTables = tables.result().toHex();
    QFile embedded(QString::fromLatin1(kEmbeddedButtonFont));
    if (embedded.open(QIODevice::ReadOnly))
        inputs.embeddedFontDigest =
            QCryptographicHash::hash(embedded.readAll(), QCryptographicHash::Sha256).toHex();
    return inputs;
}

QByteArray drawingIdentity(const DrawingInputs &inputs)
{
    // One field a line: none holds a line break.
    return inputs.programVersion + '\n' + inputs.qtVersion + '\n' + inputs.family + '\n' +
           (inputs.lcars ? "lcars" : "embedded") + '\n' + inputs.faceTables + '\n' +
           inputs.embeddedFontDigest;
}

} // namespace corvane::server
