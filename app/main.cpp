#include "form1.h"
#include "informationoptions.h"
#ifdef CORVANE_START_FONTCONFIG
#include "backgroundstart.h"
#include "fontconfigstart.h"

#include <malloc.h>
#endif

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // Answered before anything starts, so that they need no display.
    if (const std::optional<int> status = corvane::answerInformationOption(argc, argv, stdout))
        return *status;
#ifdef CORVANE_START_FONTCONFIG
    // A thread's own malloc arena would keep what fontconfig frees there; the editor's few
    // threads allocate little, so they all share the program's one.
    mallopt(M_ARENA_MAX, 1);
    // The window's first paint waits for the font list; this start reads what it needs only,
    // beside Qt's own start, which asks nothing of fontconfig and waits on the display a lot.
    corvane::BackgroundStart fontconfig(corvane::startFontconfig);
#endif
#ifdef Q_OS_WIN
    // Windows' own font engine draws the button text with other pixels than FreeType, which
    // every other platform uses; with FreeType the saved button is the same byte for byte. A
    // platform the user chose still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
    QApplication app(argc, argv);
#ifdef CORVANE_START_FONTCONFIG
    fontconfig.join();
#endif
    // The name titles the message boxes; as the application name it is not appended to titles.
    QApplication::setApplicationName(QStringLiteral("Corvane Button Editor"));

    // Captions are Japanese, half-width katakana included; IPA P Gothic shows them all.
    QFont captions = QApplication::font();
#ifdef Q_OS_WIN
    // A Windows without Japanese fonts has IPA P Gothic from the program's folder; one that
    // has ＭＳ Ｐゴシック uses that.
    QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/fonts/ipagp.ttf"));
    captions.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
#else
    captions.setFamilies({QStringLiteral("IPAPGothic")});
#endif
    QApplication::setFont(captions);

    // The interface is Japanese, so Qt's own dialogs and buttons are too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ja"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    corvane::Form1 form;
    form.show();
    return app.exec();
}
