/*
 * Checks how a batch list becomes entries: which file names and lines are taken, what a refusal
 * says, how lines are numbered and which lists are given up as not text. Data-driven slots get
 * their rows from the matching _data function and mostly wrap one line in a small list for
 * parseBatchList. A refused line still yields an entry, with its problem filled in, and endsList
 * marks a refusal after which reading stops. The last test feeds BatchListParser piece by piece
 * and expects the same entries as from the whole list.
 */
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
    void refusesAListThatIsNotText_data();
    void refusesAListThatIsNotText();
    void piecesOfAnySizeReadAlike_data();
    void piecesOfAnySizeReadAlike();
};

namespace {

// The longest line taken: a file name that fills it to the limit.
QByteArray lineOfLength(qsizetype length)
{
    // The index, the text and two tabs take 4 bytes, so a length of 4096 leaves a name of 4092.
    // The length must be at least 4.
    return "1	A	" + QByteArray(length - 4, 'n');
}

} // namespace

void BatchListTest::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("b01.bmp") << true;
    QTest::newRow("no extension") << QStringLiteral("button") << true;
    QTest::newRow("hidden") << QStringLiteral(".b.bmp") << true;
    QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
    // Only one and two dots are special as names; three are an ordinary file name.
    QTest::newRow("three dots") << QStringLiteral("...") << true;
    QTest::newRow("japanese") << QStringLiteral("ボタン.bmp") << true;
    // Blanks belong to the name and are not trimmed.
    QTest::newRow("blanks") << QStringLiteral(" b ") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("root") << QStringLiteral("/") << false;
    QTest::newRow("absolute") << QStringLiteral("/tmp/b.bmp") << false;
    QTest::newRow("parent") << QStringLiteral("../b.bmp") << false;
    QTest::newRow("subfolder") << QStringLiteral("sub/b.bmp") << false;
    QTest::newRow("trailing slash") << QStringLiteral("b/") << false;
    // The length of 6 is given because the text would otherwise end at the NUL.
    QTest::newRow("nul") << QString::fromUtf8("b\0.bmp", 6) << false;
    QTest::newRow("tab") << QStringLiteral("b\t.bmp") << false;
    QTest::newRow("escape") << QStringLiteral("\x1b[2J.bmp") << false;
    // Delete is refused like the control characters below the blank, although its code lies above
    // the printable ASCII ones.
    QTest::newRow("delete") << QStringLiteral("b\x7f") << false;
}

void BatchListTest::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // An empty problem means that the name is accepted.
    QCOMPARE(fileNameProblem(name).isEmpty(), accepted);
}

void BatchListTest::acceptedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    // The line is passed as a C string, so a row added this way cannot contain a NUL.
    const auto row = [](const char *tag, const char *line, int index, const char *text,
                        const char *name) {
        QTest::newRow(tag) << QByteArray(line) << index << QString::fromUtf8(text)
                           << QString::fromUtf8(name);
    };
    row("plain", "3\tABC\tb.bmp", 3, "ABC", "b.bmp");
    row("empty text", "0\t\tbare.bmp", 0, "", "bare.bmp");
    row("blanks kept", "11\t A \t b ", 11, " A ", " b ");
    // The test adds the LF, so this line ends in CR LF and the CR must not reach the name.
    row("crlf", "2\tAB\tb.bmp\r", 2, "AB", "b.bmp");
    row("leading zero", "07\tA\tb", 7, "A", "b");
    // Leading zeros do not make the index octal: 011 is 11, not 9.
    row("leading zeros", "011\tA\tb", 11, "A", "b");
    row("many leading zeros", "0000000000000000000003\tA\tb", 3, "A", "b");
    // The first character is a surrogate pair, so the text has 6 UTF-16 units but 5 characters. It
    // is accepted, so the limit of five counts characters.
    row("five with a pair", "1\t𝄞ABCD\tb", 1, "𝄞ABCD", "b");
    row("japanese", "4\t日本\tボタン", 4, "日本", "ボタン");
}

void BatchListTest::acceptedLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, name);
    const QList<BatchEntry> entries = parseBatchList(QByteArray("# header\n" + line + "\n"));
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
    QTest::addColumn<QString>("reason"); // a part of the message, when it matters
    // One letter more than the accepted "five with a pair" row: 6 characters in 7 UTF-16 units.
    QTest::newRow("six with a pair") << QByteArray("1\t𝄞ABCDE\tb") << QString();
    QTest::newRow("six") << QByteArray("1\tABCDEF\tb") << QString();
    // 11 is accepted above, so this is the first index past the range.
    QTest::newRow("index 12") << QByteArray("12\tA\tb") << QString();
    QTest::newRow("negative") << QByteArray("-1\tA\tb") << QString();
    QTest::newRow("plus") << QByteArray("+1\tA\tb") << QString();
    QTest::newRow("blank before index") << QByteArray(" 1\tA\tb") << QString();
    QTest::newRow("not a number") << QByteArray("x\tA\tb") << QString();
    QTest::newRow("no index") << QByteArray("\tA\tb") << QString();
    QTest::newRow("no name field") << QByteArray("1\tA") << QString();
    QTest::newRow("one field") << QByteArray("1") << QString();
    QTest::newRow("four fields") << QByteArray("1\tA\tb\tc") << QString();
    QTest::newRow("empty name") << QByteArray("1\tA\t") << QString();
    QTest::newRow("leaves folder") << QByteArray("1\tA\t../b") << QString();
    QTest::newRow("bad utf-8") << QByteArray("1\tA\xFF\tb") << QString();
    // The message must quote the field as written, with its zero, and not the number 12.
    QTest::newRow("index 012") << QByteArray("012\tA\tb") << "\"012\"";
    // A line of blanks alone is skipped, but a tab makes it an entry with empty fields, which is
    // reported.
    QTest::newRow("only tabs") << QByteArray("\t\t") << "only tabs";
    QTest::newRow("tabs and blanks") << QByteArray(" \t ") << "only tabs";
    QTest::newRow("one byte too long") << lineOfLength(kMaxLineBytes + 1) << "longer than 4096";
    // 50 << 20 is 52,428,800 bytes. The length is reported here, not the tabs.
    QTest::newRow("50 MB of tabs") << QByteArray(50 << 20, '\t') << "longer than 4096";
    QTest::newRow("a long field is quoted short") << "1\t" + QByteArray(3000, 'A') + "\tb"
                                                  << "first 32 of 3000 characters";
    QTest::newRow("control characters are shown escaped")
        << QByteArray("\x1b[2J\tA\tb") << "\"\\x1B[2J\"";
    // There is no LF inside, so the parser sees three intended lines as one and has to name the
    // cause.
    QTest::newRow("lines ended in CR only")
        << QByteArray("1\tA\ta\r2\tB\tb\r3\tC\tc") << "lines end in CR only";
    // 6 bytes repeated 1000 times make 6000, past the line limit, yet the message must still name
    // the line ends and not the length.
    QTest::newRow("lines ended in CR only, long")
        << QByteArray("1\tA\ta\r").repeated(1000) << "lines end in CR only";
    // With the LF added by the test the line ends in CR CR LF. Only one CR belongs to the line
    // break; the other stays in the name.
    QTest::newRow("CR CR LF leaves a CR in the name")
        << QByteArray("1\tA\tb\r\r") << "\"b\\r\" holds a control character";
}

void BatchListTest::refusedLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    const QList<BatchEntry> entries = parseBatchList(QByteArray("# header\n" + line + "\n"));
    QCOMPARE(entries.size(), 1);
    const BatchEntry &entry = entries.constFirst();
    QCOMPARE(entry.lineNumber, 2);
    QVERIFY(!entry.problem.isEmpty());
    // A bad line is reported by itself and does not stop the reading of the list.
    QVERIFY(!entry.endsList);
    // Rows without a reason pass here, as every string contains the empty one.
    QVERIFY2(entry.problem.contains(reason), qPrintable(entry.problem));
    // Messages stay short however long the line is, even for the row of 50 MB.
    QVERIFY2(entry.problem.size() < 200, qPrintable(entry.problem.left(200)));
}

void BatchListTest::skipsCommentsAndBlankLinesButKeepsNumbering()
{
    const QByteArray list = "\xEF\xBB\xBF# buttons for the main panel\r\n"
                            "0\tA\ta\r\n"
                            "\r\n"
                            "   \n"
                            "#1\tB\tb\n" +
                            QByteArray(3 * kMaxLineBytes, '#') +
                            "\n" // a long comment

                            "1\tB\tb\n"
                            "\n"
                            "2\tC\tc"; // no final newline
    const QList<BatchEntry> entries = parseBatchList(list);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].lineNumber, 2);
    QCOMPARE(entries[0].name, QStringLiteral("a"));
    QCOMPARE(entries[1].lineNumber, 7);
    QCOMPARE(entries[1].name, QStringLiteral("b"));
    QCOMPARE(entries[2].lineNumber, 9);
    QCOMPARE(entries[2].name, QStringLiteral("c"));
    // An empty list is no error and gives no entries.
    QVERIFY(parseBatchList(QByteArrayView()).isEmpty());
}

void BatchListTest::refusesAListThatIsNotText_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("reason");
    const QString text = QStringLiteral("# panel\n4\tAB\ta.bmp\n5\tC\tb.bmp\n");
    const auto utf16 = [&](QStringConverter::Encoding encoding, QStringConverter::Flags flags) {
        QStringEncoder encoder(encoding, flags);
        return QByteArray(encoder.encode(text));
    };
    QTest::newRow("utf-16 le") << utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                               << 1 << "UTF-16";
    QTest::newRow("utf-16 be") << utf16(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)
                               << 1 << "UTF-16";
    // The text is ASCII, so every second byte is zero. Without a mark the expected reason is "not
    // UTF-8".
    QTest::newRow("utf-16 without a mark")
        << utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Default) << 1 << "not UTF-8";
    QTest::newRow("nul on line 3")
        << QByteArray("1\tA\ta\n#\n2\tB\0\tb\n3\tC\tc\n", 21) << 3 << "NUL";
    // 12,288 zeros without a line break are also past the length limit, but the NUL must be the
    // reason given.
    QTest::newRow("zeros without end") << QByteArray(3 * kMaxLineBytes, '\0') << 1 << "NUL";
}

void BatchListTest::refusesAListThatIsNotText()
{
    QFETCH(QByteArray, list);
    QFETCH(int, lineNumber);
    QFETCH(QString, reason);
    const QList<BatchEntry> entries = parseBatchList(list);
    // Lines before the refusal are taken; nothing after it is read.
    QVERIFY(!entries.isEmpty());
    const BatchEntry &last = entries.constLast();
    QVERIFY(last.endsList);
    QCOMPARE(last.lineNumber, lineNumber);
    QVERIFY2(last.problem.contains(reason), qPrintable(last.problem));
    // Only the last entry may carry a problem; those before the refusal are good.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        QVERIFY(entries[i].problem.isEmpty());
}

void BatchListTest::piecesOfAnySizeReadAlike_data()
{
    QTest::addColumn<int>("pieceSize");
    // Size 1 cuts every CR LF and every multi-byte character; 4096 and 4097 lie at the line limit
    // and just past it.
    for (const int size : {1, 2, 3, 7, 4096, 4097})
        QTest::addRow("%d", size) << size;
}

void BatchListTest::piecesOfAnySizeReadAlike()
{
    QFETCH(int, pieceSize);
    // A mark, CR LF pairs, long lines either side of the limit and a last line without a
    // break, each of which a piece boundary could cut.
    const QByteArray list = "\xEF\xBB\xBF"
                            "1\tA\ta\r\n" +
                            lineOfLength(kMaxLineBytes) + "\r\n" + lineOfLength(kMaxLineBytes + 1) +
                            "\n\t\n#c\n" + QByteArray(kMaxLineBytes * 2, 'x') +
                            "\n2\t日本\tb\r\n3\tC\tc";
    const QList<BatchEntry> whole = parseBatchList(list);
    // Eight lines give seven entries: only the comment is skipped. The line with a single tab and
    // the overlong one of x's count as refused entries.
    QCOMPARE(whole.size(), 7);
    // The line's CR LF does not count towards the limit, so 4096 bytes before it are still
    // accepted, and the name has 4092.
    QCOMPARE(whole[1].name.size(), kMaxLineBytes - 4);
    QVERIFY(whole[1].problem.isEmpty());
    QVERIFY(!whole[2].problem.isEmpty());

    QList<BatchEntry> pieces;
    BatchListParser parser;
    const auto take = [&](BatchEntry &&entry) { pieces.append(std::move(entry)); };
    // The last piece is usually shorter, and sliced() needs a range within the list. feed must
    // stay true throughout, as nothing here ends the list.
    for (qsizetype at = 0; at < list.size(); at += pieceSize)
        QVERIFY(parser.feed(
            QByteArrayView(list).sliced(at, std::min<qsizetype>(pieceSize, list.size() - at)),
            take));
    // The last line has no break, so it can only be completed by finish, after the last piece and
    // before the line count is checked.
    QVERIFY(parser.finish(take));
    QCOMPARE(parser.lineCount(), 8);
    QCOMPARE(pieces.size(), whole.size());
    // Problems are compared as text, so a message must not depend on where a piece ended.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        QCOMPARE(pieces[i].lineNumber, whole[i].lineNumber);
        QCOMPARE(pieces[i].problem, whole[i].problem);
        QCOMPARE(pieces[i].templateIndex, whole[i].templateIndex);
        QCOMPARE(pieces[i].text, whole[i].text);
        QCOMPARE(pieces[i].name, whole[i].name);
    }
}

QTEST_GUILESS_MAIN(BatchListTest)
#include "tst_batchlist.moc"
