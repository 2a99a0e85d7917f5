#include "batchlist.h"

#include <QtTest>

using namespace corvane::cli;

class BatchListTest : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void acceptedLines_data();
    void acceptedLines();
    void refusedLines_data();
    void refusedLines();
    void skipsCommentsAndBlankLinesButKeepsNumbering();
};

void BatchListTest::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("b01.bmp") << true;
    QTest::newRow("no extension") << QStringLiteral("button") << true;
    QTest::newRow("hidden") << QStringLiteral(".b.bmp") << true;
    QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
    QTest::newRow("three dots") << QStringLiteral("...") << true;
    QTest::newRow("japanese") << QStringLiteral("ボタン.bmp") << true;
    QTest::newRow("blanks") << QStringLiteral(" b ") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("root") << QStringLiteral("/") << false;
    QTest::newRow("absolute") << QStringLiteral("/tmp/b.bmp") << false;
    QTest::newRow("parent") << QStringLiteral("../b.bmp") << false;
    QTest::newRow("subfolder") << QStringLiteral("sub/b.bmp") << false;
    QTest::newRow("trailing slash") << QStringLiteral("b/") << false;
    QTest::newRow("nul") << QString::fromUtf8("b\0.bmp", 6) << false;
}

void BatchListTest::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(fileNameProblem(name).isEmpty(), accepted);
}

void BatchListTest::acceptedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    const auto row = [](const char *tag, const char *line, int index, const char *text,
                        const char *name) {
        QTest::newRow(tag) << QByteArray(line) << index << QString::fromUtf8(text)
                           << QString::fromUtf8(name);
    };
    row("plain", "3\tABC\tb.bmp", 3, "ABC", "b.bmp");
    row("empty text", "0\t\tbare.bmp", 0, "", "bare.bmp");
    row("blanks kept", "11\t A \t b ", 11, " A ", " b ");
    row("crlf", "2\tAB\tb.bmp\r", 2, "AB", "b.bmp");
    row("leading zero", "07\tA\tb", 7, "A", "b");
    row("five with a pair", "1\t𝄞ABCD\tb", 1, "𝄞ABCD", "b");
    row("japanese", "4\t日本\tボタン", 4, "日本", "ボタン");
}

void BatchListTest::acceptedLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, name);
    const QList<BatchEntry> entries = parseBatchList("# header\n" + line + "\n");
    QCOMPARE(entries.size(), 1);
    const BatchEntry &entry = entries.constFirst();
    QVERIFY2(entry.problem.isEmpty(), qPrintable(entry.problem));
    QCOMPARE(entry.lineNumber, 2);
    QCOMPARE(entry.templateIndex, index);
    QCOMPARE(entry.text, text);
    QCOMPARE(entry.name, name);
}

void BatchListTest::refusedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("six with a pair") << QByteArray("1\t𝄞ABCDE\tb");
    QTest::newRow("six") << QByteArray("1\tABCDEF\tb");
    QTest::newRow("index 12") << QByteArray("12\tA\tb");
    QTest::newRow("negative") << QByteArray("-1\tA\tb");
    QTest::newRow("plus") << QByteArray("+1\tA\tb");
    QTest::newRow("blank before index") << QByteArray(" 1\tA\tb");
    QTest::newRow("not a number") << QByteArray("x\tA\tb");
    QTest::newRow("no index") << QByteArray("\tA\tb");
    QTest::newRow("no name field") << QByteArray("1\tA");
    QTest::newRow("one field") << QByteArray("1");
    QTest::newRow("four fields") << QByteArray("1\tA\tb\tc");
    QTest::newRow("empty name") << QByteArray("1\tA\t");
    QTest::newRow("leaves folder") << QByteArray("1\tA\t../b");
    QTest::newRow("bad utf-8") << QByteArray("1\tA\xFF\tb");
}

void BatchListTest::refusedLines()
{
    QFETCH(QByteArray, line);
    const QList<BatchEntry> entries = parseBatchList("# header\n" + line + "\n");
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.constFirst().lineNumber, 2);
    QVERIFY(!entries.constFirst().problem.isEmpty());
}

void BatchListTest::skipsCommentsAndBlankLinesButKeepsNumbering()
{
    const QByteArray list = "\xEF\xBB\xBF# buttons for the main panel\r\n"
                            "0\tA\ta\r\n"
                            "\r\n"
                            "   \n"
                            "#1\tB\tb\n"
                            "1\tB\tb\n"
                            "\n"
                            "2\tC\tc"; // no final newline
    const QList<BatchEntry> entries = parseBatchList(list);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].lineNumber, 2);
    QCOMPARE(entries[0].name, QStringLiteral("a"));
    QCOMPARE(entries[1].lineNumber, 6);
    QCOMPARE(entries[1].name, QStringLiteral("b"));
    QCOMPARE(entries[2].lineNumber, 8);
    QCOMPARE(entries[2].name, QStringLiteral("c"));
    QVERIFY(parseBatchList(QByteArray()).isEmpty());
}

QTEST_GUILESS_MAIN(BatchListTest)
#include "tst_batchlist.moc"
