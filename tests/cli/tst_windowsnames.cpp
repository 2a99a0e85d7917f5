/*
 * Checks, row by row, which file names Windows would refuse or redirect and which spellings it
 * treats as one file. Each check is a pair: a data method fills a table, and the method of the
 * same name without the suffix runs once per row, fetching the columns by name. Single names are
 * tested against words of the returned message, whole paths only for whether there is a message,
 * and folding by comparing two folded names.
 */
#include "windowsnames.h"

#include <QTest>

using namespace corvane::cli;

// The names Windows takes otherwise than as they are written: refused ones, with the words
// that tell why, and the ones it takes for the same file.
class WindowsNamesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the table by name: it calls the slot with the `_data` suffix before the slot
    // itself, so renaming one without the other leaves the fetches without their columns.
    void problems_data();
    void problems();
    void pathProblems_data();
    void pathProblems();
    void folding_data();
    void folding();
};

void WindowsNamesTest::problems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words"); // empty: the name is taken
    const QString superscriptOne = QStringLiteral("COM\u00B9.bmp");
    const QString superscriptThree = QStringLiteral("lpt\u00B3");
    QTest::newRow("plain") << QStringLiteral("a.bmp") << QString();
    QTest::newRow("japanese") << QStringLiteral("ボタン.bmp") << QString();
    QTest::newRow("inner dots and blanks") << QStringLiteral(" a. b.bmp") << QString();
    QTest::newRow("device-like longer") << QStringLiteral("CONSOLE.bmp") << QString();
    // Only the digits 1 to 9 make a COM device here, so COM0 and the two-digit COM10 must both
    // pass.
    QTest::newRow("COM0") << QStringLiteral("COM0.bmp") << QString();
    QTest::newRow("COM10") << QStringLiteral("COM10.bmp") << QString();
    QTest::newRow("device inside") << QStringLiteral("my-nul.bmp") << QString();
    QTest::newRow("255 characters") << QString(255, u'x') << QString();
    // A colon after a single leading letter counts as a drive, not as a stream; compare the
    // "stream" rows below.
    QTest::newRow("drive") << QStringLiteral("C:a.bmp") << QString();
    QTest::newRow("trailing dot") << QStringLiteral("dot.") << QStringLiteral("ends in a dot");
    QTest::newRow("trailing dots") << QStringLiteral("a..") << QStringLiteral("ends in a dot");
    QTest::newRow("trailing space") << QStringLiteral("a ") << QStringLiteral("ends in a space");
    QTest::newRow("256 characters")
        << QString(256, u'x') << QStringLiteral("is 256 characters long");
    QTest::newRow("CON") << QStringLiteral("CON") << QStringLiteral("Windows device CON");
    QTest::newRow("nul, lower case") << QStringLiteral("nul") << QStringLiteral("device NUL");
    QTest::newRow("PRN with extension")
        << QStringLiteral("PRN.bmp") << QStringLiteral("device PRN");
    QTest::newRow("aux, two extensions")
        << QStringLiteral("aux.tar.gz") << QStringLiteral("device AUX");
    // Blanks between the device name and the dot don't hide the device: "CON .bmp" must be refused
    // just as "CON" is.
    QTest::newRow("blank before the dot")
        << QStringLiteral("CON .bmp") << QStringLiteral("device CON");
    QTest::newRow("COM1") << QStringLiteral("COM1.bmp") << QStringLiteral("device COM1");
    QTest::newRow("COM9") << QStringLiteral("com9") << QStringLiteral("device COM9");
    QTest::newRow("LPT1") << QStringLiteral("Lpt1.bmp") << QStringLiteral("device LPT1");
    // Superscript digits count as device digits too, and the message keeps them as they are while
    // the letters turn to upper case: "lpt³" is reported as LPT³.
    QTest::newRow("superscript one") << superscriptOne << QStringLiteral("device COM\u00B9");
    QTest::newRow("superscript three") << superscriptThree << QStringLiteral("device LPT\u00B3");
    QTest::newRow("CONIN$") << QStringLiteral("CONIN$") << QStringLiteral("device CONIN$");
    QTest::newRow("conout$, lower case")
        << QStringLiteral("conout$") << QStringLiteral("device CONOUT$");
    // Unlike PRN or COM1, the console names are devices only when they are the whole name, so an
    // extension makes them ordinary.
    QTest::newRow("CONIN$ with an extension") << QStringLiteral("CONIN$.bmp") << QString();
    QTest::newRow("CONOUT$ inside") << QStringLiteral("my-CONOUT$") << QString();
    QTest::newRow("CONIN without $") << QStringLiteral("CONIN") << QString();
    for (const char *c : {"<", ">", "\"", "|", "?", "*"}) {
        const QString name = QStringLiteral("a%1b.bmp").arg(QLatin1String(c));
        // The message escapes a double quote, so the name a"b.bmp must be shown as "a\"b.bmp". The
        // one `arg(shown)` call below fills both places marked %1.
        const QString shown = QLatin1String(c) == u"\"" ? QStringLiteral("\\\"") : QLatin1String(c);
        QTest::addRow("%s", c) << name
                               << QStringLiteral("file name \"a%1b.bmp\" contains \"%1\", which "
                                                 "Windows does not allow in file names")
                                      .arg(shown);
    }
    QTest::newRow("? at the end") << QStringLiteral("a?") << QStringLiteral("contains \"?\"");
    QTest::newRow("stream") << QStringLiteral("name.bmp:stream")
                            << QStringLiteral("names a stream of \"name.bmp\"");
    // The name is reported up to its first colon, so the empty stream name before the type doesn't
    // matter.
    QTest::newRow("stream type") << QStringLiteral("a.bmp::$DATA")
                                 << QStringLiteral("names a stream of \"a.bmp\"");
}

void WindowsNamesTest::problems()
{
    QFETCH(QString, name);
    QFETCH(QString, words);
    const QString problem = windowsNameProblem(name);
    // Empty words need their own branch: every string contains the empty string, so `contains`
    // would pass whatever problem was reported.
    if (words.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.contains(words), qPrintable(problem));
}

void WindowsNamesTest::pathProblems_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << QStringLiteral("C:\\out\\a.bmp") << true;
    QTest::newRow("drive and name") << QStringLiteral("C:a.bmp") << true;
    // A path that ends in a separator has no last name to object to, so it is accepted.
    QTest::newRow("folder") << QStringLiteral("C:\\out\\") << true;
    QTest::newRow("trailing dot") << QStringLiteral("dot.") << false;
    QTest::newRow("trailing dot in a folder") << QStringLiteral("C:\\out\\dot.") << false;
    // The drive is split off before the name is judged; what remains, "NUL.bmp", is a device.
    QTest::newRow("device after a drive") << QStringLiteral("C:NUL.bmp") << false;
    QTest::newRow("device after a slash") << QStringLiteral("out/COM1") << false;
    QTest::newRow("stream") << QStringLiteral("Z:\\tmp\\name.bmp:stream") << false;
    QTest::newRow("console") << QStringLiteral("C:\\out\\CONOUT$") << false;
    QTest::newRow("wildcard") << QStringLiteral("C:\\out\\*.bmp") << false;
}

void WindowsNamesTest::pathProblems()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QCOMPARE(windowsPathNameProblem(path).isEmpty(), taken);
}

void WindowsNamesTest::folding_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("case") << QStringLiteral("A.bmp") << QStringLiteral("a.BMP") << true;
    QTest::newRow("trailing dot") << QStringLiteral("a") << QStringLiteral("a.") << true;
    QTest::newRow("trailing space") << QStringLiteral("a") << QStringLiteral("a ") << true;
    // Dots and spaces must be stripped as one mixed run. Removing the dots once and then the
    // spaces once would turn "a. ." into "a.", not "a".
    QTest::newRow("dots and spaces") << QStringLiteral("a") << QStringLiteral("a. .") << true;
    QTest::newRow("accented") << QStringLiteral("é.bmp") << QStringLiteral("É.bmp") << true;
    QTest::newRow("full width") << QStringLiteral("ａ") << QStringLiteral("Ａ") << true;
    QTest::newRow("leading space") << QStringLiteral("a") << QStringLiteral(" a") << false;
    // Folding goes letter for letter: a full upper-casing would expand ß to SS and wrongly make
    // these two the same file.
    QTest::newRow("sharp s") << QStringLiteral("ß") << QStringLiteral("SS") << false;
    QTest::newRow("other letter") << QStringLiteral("a.bmp") << QStringLiteral("b.bmp") << false;
}

void WindowsNamesTest::folding()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    // Only equality is checked, so the folded form itself may change as long as the same names
    // still meet.
    QCOMPARE(windowsFoldedName(first) == windowsFoldedName(second), same);
}

QTEST_GUILESS_MAIN(WindowsNamesTest)
#include "tst_windowsnames.moc"
