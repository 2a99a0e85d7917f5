/*
 * Checks how text from outside is made fit for a message: control characters become visible
 * escapes, and anything too long is cut with a note of its full length. quoteField() is tested row
 * by row with its short limit, then quotePath() and escapeControls() with the longer one they
 * share.
 */
#include "fieldquote.h"

#include <QtTest>

using namespace corvane::cli;

class FieldQuoteTest : public QObject {
    Q_OBJECT
private slots:
    void quotesSafely_data();
    void quotesSafely();
    void pathsAreEscapedAndCutLong();
};

void FieldQuoteTest::quotesSafely_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("quoted");
    const QString a32(kQuotedFieldLength, u'A');
    QTest::newRow("plain") << QStringLiteral("ABC") << QStringLiteral("\"ABC\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("japanese") << QStringLiteral("日本") << QStringLiteral("\"日本\"");
    QTest::newRow("title change") << QStringLiteral("\x1b]0;pwned\a")
                                  << QStringLiteral("\"\\x1B]0;pwned\\x07\"");
    QTest::newRow("carriage return")
        << QStringLiteral("a\rline 1: ok") << QStringLiteral("\"a\\rline 1: ok\"");
    QTest::newRow("tab and newline") << QStringLiteral("a\tb\n") << QStringLiteral("\"a\\tb\\n\"");
    QTest::newRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("\"a\\x7F\"");
    // Built from a QChar because in a literal the 2 would be read as a third hex digit of the
    // escape.
    QTest::newRow("c1 control sequence")
        << QString(QChar(0x9b)) + QStringLiteral("2J") << QStringLiteral("\"\\u009B2J\"");
    QTest::newRow("quote and backslash")
        << QStringLiteral("a\"b\\") << QStringLiteral("\"a\\\"b\\\\\"");
    QTest::newRow("exactly the limit") << a32 << u'"' + a32 + u'"';
    // 32 + 2 = 34 characters. The note stands outside the quotes, so it can't be taken for part of
    // the field.
    QTest::newRow("cut") << a32 + QStringLiteral("BC")
                         << u'"' + a32 +
                                QStringLiteral("\" (cut to its first 32 of 34 characters)");
    // A pair counts as one character and is never split.
    QTest::newRow("pairs") << QString(kQuotedFieldLength - 1, u'A') + QStringLiteral("𝄞𝄞")
                           << u'"' + QString(kQuotedFieldLength - 1, u'A') +
                                  QStringLiteral("𝄞\" (cut to its first 32 of 33 characters)");
}

void FieldQuoteTest::quotesSafely()
{
    QFETCH(QString, field);
    QFETCH(QString, quoted);
    QCOMPARE(quoteField(field), quoted);
}

void FieldQuoteTest::pathsAreEscapedAndCutLong()
{
    // 150 letters and a short name stay below the path limit, so this path is escaped but not cut.
    const QString path = QString(150, u'd') + QStringLiteral("/b\x1b[2J.bmp");
    QCOMPARE(quotePath(path), u'"' + QString(150, u'd') + QStringLiteral("/b\\x1B[2J.bmp\""));
    // A command line or a list's name may hold far more than any message should.
    QCOMPARE(quotePath(QString(120000, u'd')),
             u'"' + QString(kQuotedPathLength, u'd') +
                 QStringLiteral("\" (cut to its first 200 of 120000 characters)"));
    // Only the size is compared: 200 characters and the note, with no quotes added.
    QCOMPARE(escapeControls(QString(100000, u'o')).size(),
             kQuotedPathLength +
                 QStringLiteral(" (cut to its first 200 of 100000 characters)").size());
}

// Only strings are compared, so no GUI application is needed.
QTEST_GUILESS_MAIN(FieldQuoteTest)
#include "tst_fieldquote.moc"
