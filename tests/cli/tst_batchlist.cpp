#include "batchlist.h"

#include <QtTest>

using namespace corvane::cli;

class BatchListTest : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void lines_data();
    void lines();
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

void BatchListTest::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index"); // -1: the line is refused
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray("3\tABC\tb.bmp") << 3 << "ABC"
                           << "b.bmp";
    QTest::newRow("empty text") << QByteArray("0\t\tbare.bmp") << 0 << ""
                                << "bare.bmp";
    QTest::newRow("blanks kept") << QByteArray("11\t A \t b ") << 11 << " A "
                                 << " b ";
    QTest::newRow("crlf") << QByteArray("2\tAB\tb.bmp\r") << 2 << "AB"
                          << "b.bmp";
    QTest::newRow("leading zero") << QByteArray("07\tA\tb") << 7 << "A"
                                  << "b";
    QTest::newRow("five with a pair") << QByteArray("1\t\xF0\x9D\x84\x9E"
                                                    "ABCD\tb")
                                      << 1
                                      << QString::fromUtf8("\xF0\x9D\x84\x9E"
                                                           "ABCD")
                                      << "b";
    QTest::newRow("japanese") << QByteArray("4\t\xE6\x97\xA5\xE6\x9C\xAC\tj") << 4
                              << QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC") << "j";
    QTest::newRow("six with a pair") << QByteArray("1\t\xF0\x9D\x84\x9E"
                                                   "ABCDE\tb")
                                     << -1 << ""
                                     << "";
    QTest::newRow("six") << QByteArray("1\tABCDEF\tb") << -1 << ""
                         << "";
    QTest::newRow("index 12") << QByteArray("12\tA\tb") << -1 << ""
                              << "";
    QTest::newRow("negative") << QByteArray("-1\tA\tb") << -1 << ""
                              << "";
    QTest::newRow("plus") << QByteArray("+1\tA\tb") << -1 << ""
                          << "";
    QTest::newRow("blank before index") << QByteArray(" 1\tA\tb") << -1 << ""
                                        << "";
    QTest::newRow("not a number") << QByteArray("x\tA\tb") << -1 << ""
                                  << "";
    QTest::newRow("no index") << QByteArray("\tA\tb") << -1 << ""
                              << "";
    QTest::newRow("no name field") << QByteArray("1\tA") << -1 << ""
                                   << "";
    QTest::newRow("one field") << QByteArray("1") << -1 << ""
                               << "";
    QTest::newRow("four fields") << QByteArray("1\tA\tb\tc") << -1 << ""
                                 << "";
    QTest::newRow("empty name") << QByteArray("1\tA\t") << -1 << ""
                                << "";
    QTest::newRow("leaves folder") << QByteArray("1\tA\t../b") << -1 << ""
                                   << "";
    QTest::newRow("bad utf-8") << QByteArray("1\tA\xFF\tb") << -1 << ""
                               << "";
}

void BatchListTest::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, name);
    const QList<BatchEntry> entries = parseBatchList("# header\n" + line + "\n");
    QCOMPARE(entries.size(), 1);
    const BatchEntry &entry = entries.constFirst();
    QCOMPARE(entry.lineNumber, 2);
    if (index < 0) {
        QVERIFY(!entry.problem.isEmpty());
        return;
    }
    QVERIFY2(entry.problem.isEmpty(), qPrintable(entry.problem));
    QCOMPARE(entry.templateIndex, index);
    QCOMPARE(entry.text, text);
    QCOMPARE(entry.name, name);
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
