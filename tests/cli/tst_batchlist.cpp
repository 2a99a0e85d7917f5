/*
 * Turns batch lists, lines of template index, text and file name parted by tabs, into entries and
 * checks what comes back, both whole through parseBatchList and cut up through BatchListParser. Qt
 * Test fills a table from a slot ending in _data, then runs its partner once for each row. A bad
 * line yields an entry with a problem and reading goes on, unless endsList is set, as for a NUL.
 * In the cut-up runs finish follows the last feed, since it delivers a last line without a break.
 * LineTally is checked on its own, for line counts alone.
 */
#include "batchlist.h"

#include <QtTest>

using namespace corvane::cli;

// The class has no data members: a row reaches its test through QFETCH, by column name and type. A
// column renamed or retyped in a _data slot must change in its partner too.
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
    void utf16WithItsMarkReadsAsUtf8_data();
    void utf16WithItsMarkReadsAsUtf8();
    void utf16LinesThatAreNotText_data();
    void utf16LinesThatAreNotText();
    void linesAreCountedInTheListsEncoding_data();
    void linesAreCountedInTheListsEncoding();
};

namespace {

// The longest line taken: a file name that fills it to the limit.
QByteArray lineOfLength(qsizetype length)
{
    // The index, the letter and two tabs take 4 bytes, so length must be at least 4. For 4096 the
    // name is 4092 letters long.
    return "1	A	" + QByteArray(length - 4, 'n');
}

} // namespace

// A name must be a single path component: a slash anywhere, the folder names "." and "..", an
// empty name and control characters are refused. Other dots are free, and blanks at the ends are
// no fault.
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
    // The length of 6 carries the NUL into the name. Without it the conversion would stop at "b",
    // which is a good name.
    QTest::newRow("nul") << QString::fromUtf8("b\0.bmp", 6) << false;
    QTest::newRow("tab") << QStringLiteral("b\t.bmp") << false;
    QTest::newRow("escape") << QStringLiteral("\x1b[2J.bmp") << false;
    QTest::newRow("delete") << QStringLiteral("b\x7f") << false;
}

void BatchListTest::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // An empty string means the name can be used. The wording of a refusal is not compared here.
    QCOMPARE(fileNameProblem(name).isEmpty(), accepted);
}

void BatchListTest::acceptedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    // Line, text and name are read up to their first zero byte, so a row holding a NUL cannot be
    // added through this helper.
    const auto row = [](const char *tag, const char *line, int index, const char *text,
                        const char *name) {
        QTest::newRow(tag) << QByteArray(line) << index << QString::fromUtf8(text)
                           << QString::fromUtf8(name);
    };
    row("plain", "3\tABC\tb.bmp", 3, "ABC", "b.bmp");
    row("empty text", "0\t\tbare.bmp", 0, "", "bare.bmp");
    row("blanks kept", "11\t A \t b ", 11, " A ", " b ");
    // The test appends the LF, so this line ends in CR LF and the CR must not reach the name.
    row("crlf", "2\tAB\tb.bmp\r", 2, "AB", "b.bmp");
    row("leading zero", "07\tA\tb", 7, "A", "b");
    row("leading zeros", "011\tA\tb", 11, "A", "b");
    // The value counts, not the number of digits: this is 3, within the range of 0 to 11.
    row("many leading zeros", "0000000000000000000003\tA\tb", 3, "A", "b");
    // The limit of five is in characters, not UTF-16 units: the clef is a surrogate pair, so this
    // text has 6 units but 5 characters.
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
    // An empty reason is contained in any message, so rows like this one ask only that there is a
    // problem.
    QTest::newRow("six with a pair") << QByteArray("1\t𝄞ABCDE\tb") << QString();
    QTest::newRow("six") << QByteArray("1\tABCDEF\tb") << QString();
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
    // Read as 12, one past the last index, while the message quotes the field as it was typed.
    QTest::newRow("index 012") << QByteArray("012\tA\tb") << "\"012\"";
    // A line of blanks alone is skipped, but a tab among them makes it a refused line with a
    // message of its own.
    QTest::newRow("only tabs") << QByteArray("\t\t") << "only tabs";
    QTest::newRow("tabs and blanks") << QByteArray(" \t ") << "only tabs";
    QTest::newRow("one byte too long") << lineOfLength(kMaxLineBytes + 1) << "longer than 4096";
    // These 52,428,800 bytes are also only tabs, so the row fixes which reason wins: the length.
    QTest::newRow("50 MB of tabs") << QByteArray(50 << 20, '\t') << "longer than 4096";
    // The line has 3004 bytes and is within the limit, so it is the text field that is refused.
    QTest::newRow("a long field is quoted short") << "1\t" + QByteArray(3000, 'A') + "\tb"
                                                  << "first 32 of 3000 characters";
    // Printed raw, this sequence would clear a terminal's screen, so the message has to spell out
    // the escape character.
    QTest::newRow("control characters are shown escaped")
        << QByteArray("\x1b[2J\tA\tb") << "\"\\x1B[2J\"";
    QTest::newRow("lines ended in CR only")
        << QByteArray("1\tA\ta\r2\tB\tb\r3\tC\tc") << "lines end in CR only";
    // Only LF ends a line, so 1000 times 6 bytes make one line of 6000. It is over the limit, yet
    // the CR reason must win because it tells the user what to mend.
    QTest::newRow("lines ended in CR only, long")
        << QByteArray("1\tA\ta\r").repeated(1000) << "lines end in CR only";
    // With the appended LF the line ends in CR CR LF. Only the CR next to the LF belongs to the
    // break, so the name keeps the other.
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
    // A refused line must not stop the list; the lines after it can still be read.
    QVERIFY(!entry.endsList);
    QVERIFY2(entry.problem.contains(reason), qPrintable(entry.problem));
    QVERIFY2(entry.problem.size() < 200, qPrintable(entry.problem.left(200)));
}

void BatchListTest::skipsCommentsAndBlankLinesButKeepsNumbering()
{
    // The mark has to be dropped before the first line is looked at, or that line would not begin
    // with "#". The long comment has 12,288 bytes, three times the limit, and still must not be
    // refused.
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
        // encode() returns a proxy that converts only when it is assigned and refers to the local
        // encoder. Building the QByteArray here does the work before the encoder goes out of
        // scope.
        return QByteArray(encoder.encode(text));
    };
    QTest::newRow("utf-16 with a NUL on line 2")
        << utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom) +
               QByteArray("9\0\t\0\0\0\n\0", 8)
        << 4 << "NUL character";
    QTest::newRow("utf-16 without a mark")
        << utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Default) << 1 << "not UTF-8";
    QTest::newRow("nul on line 3")
        << QByteArray("1\tA\ta\n#\n2\tB\0\tb\n3\tC\tc\n", 21) << 3 << "NUL";
    // There is no line break in these 12,288 bytes, and the reason must still be the NUL, not the
    // length.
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
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        QVERIFY(entries[i].problem.isEmpty());
}

void BatchListTest::piecesOfAnySizeReadAlike_data()
{
    QTest::addColumn<int>("pieceSize");
    // Pieces of 1 byte cut everything that can be cut, while 4096 and 4097 fall on either side of
    // the line limit.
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
    // Of the 8 lines only the comment gives no entry. The line with a lone tab and the two that
    // are too long each give one with a problem.
    QCOMPARE(whole.size(), 7);
    QCOMPARE(whole[1].name.size(), kMaxLineBytes - 4);
    QVERIFY(whole[1].problem.isEmpty());
    QVERIFY(!whole[2].problem.isEmpty());

    QList<BatchEntry> pieces;
    BatchListParser parser;
    const auto take = [&](BatchEntry &&entry) { pieces.append(std::move(entry)); };
    for (qsizetype at = 0; at < list.size(); at += pieceSize)
        QVERIFY(parser.feed(
            QByteArrayView(list).sliced(at, std::min<qsizetype>(pieceSize, list.size() - at)),
            take));
    // The last line has no break, so its entry arrives only here.
    QVERIFY(parser.finish(take));
    QCOMPARE(parser.lineCount(), 8);
    QCOMPARE(pieces.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        QCOMPARE(pieces[i].lineNumber, whole[i].lineNumber);
        QCOMPARE(pieces[i].problem, whole[i].problem);
        QCOMPARE(pieces[i].templateIndex, whole[i].templateIndex);
        QCOMPARE(pieces[i].text, whole[i].text);
        QCOMPARE(pieces[i].name, whole[i].name);
    }
}

namespace {

// The entries of `list` fed in pieces of `pieceSize` bytes.
QList<BatchEntry> parseInPieces(QByteArrayView list, qsizetype pieceSize)
{
    QList<BatchEntry> entries;
    BatchListParser parser;
    const auto take = [&](BatchEntry &&entry) { entries.append(std::move(entry)); };
    // feed returns false once the list is refused as a whole. After that neither feed nor finish
    // is called, so the refusal stays the last entry.
    bool going = true;
    for (qsizetype at = 0; going && at < list.size(); at += pieceSize)
        going = parser.feed(list.sliced(at, std::min(pieceSize, list.size() - at)), take);
    if (going)
        parser.finish(take);
    return entries;
}

QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// A list as Notepad writes one: CR LF, Japanese, a character beyond the first 65,536 (a
// surrogate pair), a comment, a blank line, colours, a refused line and no last line break.
const QString kListText = QStringLiteral("# パネル\r\n4\tOK\tボタン.bmp\r\n\r\n"
                                         "5\tÉTÉ\t\U0001F600.bmp\t#123456\r\n"
                                         "12\tX\tx.bmp\r\n2\t日本\tlast.bmp");

} // namespace

void BatchListTest::utf16WithItsMarkReadsAsUtf8_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("pieceSize");
    for (const auto &[name, encoding] : {std::pair{"little-endian", QStringConverter::Utf16LE},
                                         std::pair{"big-endian", QStringConverter::Utf16BE}}) {
        // Pieces of 1 and 3 bytes cut through units, and pieces of 2 part the halves of a
        // surrogate pair. The list is shorter than 4096 bytes, so that size passes it whole.
        for (const int size : {1, 2, 3, 4096})
            QTest::addRow("%s, pieces of %d", name, size) << encoded(kListText, encoding) << size;
    }
}

void BatchListTest::utf16WithItsMarkReadsAsUtf8()
{
    QFETCH(QByteArray, list);
    QFETCH(int, pieceSize);
    const QList<BatchEntry> expected = parseBatchList(kListText.toUtf8());
    QCOMPARE(expected.size(), 4);
    QCOMPARE(expected[1].name, QStringLiteral("\U0001F600.bmp"));
    const QList<BatchEntry> entries = parseInPieces(list, pieceSize);
    QCOMPARE(entries.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(entries[i].lineNumber, expected[i].lineNumber);
        QCOMPARE(entries[i].problem, expected[i].problem);
        QCOMPARE(entries[i].templateIndex, expected[i].templateIndex);
        QCOMPARE(entries[i].text, expected[i].text);
        QCOMPARE(entries[i].name, expected[i].name);
        QCOMPARE(entries[i].colours.bar, expected[i].colours.bar);
    }
}

void BatchListTest::utf16LinesThatAreNotText_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("lineNumber"); // the line refused; those after it are still read
    // Copies the units in the host's byte order and without a mark, so that they continue a list
    // already begun. On a little-endian host they match the encoding of the first line.
    const auto units = [](const QString &text) {
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    const QByteArray first = encoded(QStringLiteral("1\tA\ta\n"), QStringConverter::Utf16LE);
    const QByteArray start = first + units(QStringLiteral("2\tB\t"));
    const QByteArray end = units(QStringLiteral("\n3\tC\tc\n"));
    // These bytes are the unit D83D. The line break after it must still count as a break and not
    // be taken for the missing half.
    QTest::newRow("a lone high surrogate") << start + "\x3D\xD8" + end << 2;
    QTest::newRow("a high surrogate before a letter")
        << start + "\x3D\xD8" + units(QStringLiteral("x")) + end << 2;
    // The unit DE00 begins with a zero byte, so its length is given; a plain literal would add
    // nothing.
    QTest::newRow("a lone low surrogate") << start + QByteArray("\x00\xDE", 2) + end << 2;
    QTest::newRow("half a unit at the end") << start + "b" << 2;
    QTest::newRow("a high surrogate at the end") << start + "\x3D\xD8" << 2;
}

void BatchListTest::utf16LinesThatAreNotText()
{
    QFETCH(QByteArray, list);
    QFETCH(int, lineNumber);
    for (const qsizetype pieceSize : {qsizetype(1), list.size()}) {
        const QList<BatchEntry> entries = parseInPieces(list, pieceSize);
        QCOMPARE(entries.constFirst().name, QStringLiteral("a"));
        QVERIFY(entries.constFirst().problem.isEmpty());
        const auto refused = std::find_if(entries.begin(), entries.end(),
                                          [](const BatchEntry &e) { return !e.problem.isEmpty(); });
        QVERIFY(refused != entries.end());
        QCOMPARE(refused->lineNumber, lineNumber);
        QCOMPARE(refused->problem,
                 QStringLiteral("the line is not valid UTF-16: it holds half of a character"));
        QVERIFY(!refused->endsList);
        // Where a third line follows the bad one, its entry must come through. The rows cut off at
        // the end have no such line.
        if (list.endsWith(QByteArray("c\0\n\0", 4)))
            QCOMPARE(entries.constLast().name, QStringLiteral("c"));
    }
}

void BatchListTest::linesAreCountedInTheListsEncoding_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("lines");
    // The characters 300A, 4E0A and 0A0A hold the byte 0A in UTF-16 without being line breaks.
    // Counting bytes would find 6 breaks where there are 2, and the unfinished last line makes 3.
    const QString text = QStringLiteral("1\tA\t《上》.bmp\n\u0A0A\n3\tC\tc");
    QTest::newRow("utf-8") << text.toUtf8() << 3;
    QTest::newRow("utf-8, ending in a break") << (text + u'\n').toUtf8() << 3;
    QTest::newRow("utf-16 le") << encoded(text, QStringConverter::Utf16LE) << 3;
    QTest::newRow("utf-16 be") << encoded(text, QStringConverter::Utf16BE) << 3;
    QTest::newRow("utf-16 le, ending in a break")
        << encoded(text + u'\n', QStringConverter::Utf16LE) << 3;
    // The mark is no content, so it does not begin a line.
    QTest::newRow("a mark only") << QByteArray("\xFF\xFE") << 0;
    QTest::newRow("one byte") << QByteArray("x") << 1;
    QTest::newRow("empty") << QByteArray() << 0;
}

void BatchListTest::linesAreCountedInTheListsEncoding()
{
    QFETCH(QByteArray, list);
    QFETCH(int, lines);
    // In pieces that cut the mark and the units.
    for (const qsizetype pieceSize :
         {qsizetype(1), qsizetype(3), qMax<qsizetype>(list.size(), 1)}) {
        // Each piece size needs a fresh tally, as the count adds up over calls. An empty list
        // skips the loop and must leave it at 0.
        LineTally tally;
        for (qsizetype at = 0; at < list.size(); at += pieceSize)
            tally.add(QByteArrayView(list).sliced(at, std::min(pieceSize, list.size() - at)));
        // No closing call comes first, so lines() itself has to include a last line without a
        // break.
        QCOMPARE(tally.lines(), lines);
    }
}

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(BatchListTest)
#include "tst_batchlist.moc"
