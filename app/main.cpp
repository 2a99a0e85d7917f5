#include "corvane_version.h"
#include "informationoptions.h"
#include "mainwindow.h"
#include "savedialog.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // Answered before anything starts, so that they need no display.
    if (const std::optional<int> status = corvane::answerInformationOption(argc, argv, stdout))
        return *status;
#ifdef CORVANE_PLATFORM_WINDOWS
    // Windows' own font engine draws the button text with other pixels than FreeType, which
    // every other platform uses; with FreeType the saved button is the same byte for byte. A
    // platform the user chose still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
    QApplication app(argc, argv);
    // The editor keeps no settings: what Qt's file dialog would keep goes nowhere.
    corvane::keepNoDialogSettings();
    // The name titles the message boxes; as the application name it is not appended to titles.
    QApplication::setApplicationName(QStringLiteral(CORVANE_PROGRAM_NAME));
    // The About box shows it.
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION_TEXT));

    // Captions are Japanese, half-width katakana included; IPA P Gothic shows them all.
    QFont captions = QApplication::font();
#ifdef CORVANE_PLATFORM_WINDOWS
    // A Windows without Japanese fonts has IPA P Gothic from the program's folder; one that
    // has ＭＳ Ｐゴシック uses that. The font engine would open the file by an 8-bit name,
    // which a folder outside the ANSI code page does not have; QFile reads any path.
    QFile ipaPGothic(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/ipagp.ttf"));
    if (ipaPGothic.open(QIODevice::ReadOnly))
        QFontDatabase::addApplicationFontFromData(ipaPGothic.readAll());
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

    corvane::MainWindow form;
    form.show();
    return app.exec();
}
