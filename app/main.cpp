#include "form1.h"
#ifdef CORVANE_START_FONTCONFIG
#include "fontconfigstart.h"
#endif

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
#ifdef CORVANE_START_FONTCONFIG
    // The window's first paint waits for the font list; this start reads what it needs only.
    corvane::startFontconfig();
#endif
    QApplication app(argc, argv);
    // The name titles the message boxes; as the application name it is not appended to titles.
    QApplication::setApplicationName(QStringLiteral("Corvane Button Editor"));

    // Captions are Japanese, half-width katakana included; IPA P Gothic shows them all.
    QFont captions = QApplication::font();
    captions.setFamilies({QStringLiteral("IPAPGothic")});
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
