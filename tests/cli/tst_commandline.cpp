/*
 * Runs the renderer's command line inside the test process and checks its exit status, its two
 * text streams and the files it leaves behind. A test passes arguments and standard input to run,
 * which calls runCommandLine on in-memory streams and hands back a Run. Reference bytes come from
 * editorExport, which composes the same button through PictureBox and composeButton, so the two
 * routes to one picture are compared instead of stored files. The tests share only m_dir, a
 * temporary folder that init replaces before a test function or data row starts. References go to
 * another folder, or are made after the folder is listed, where a test checks the folder's exact
 * contents, unless it expects them there.
 */
#include "commandline.h"
#include "composer.h"
#include "imagefile.h"
#include "templates.h"
#include "testfiles.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::cli;

// Qt Test runs the private slots in the order they are declared and takes a slot ending in _data
// as the table for the slot of the same name. No test relies on files of an earlier one, as init
// has replaced the folder by then.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void singleButtonMatchesEditorExport_data();
    void singleButtonMatchesEditorExport();
    void batchMatchesEditorExport();
    void pngHoldsTheSamePixels();
    void batchWritesGoodLinesAndReportsBadOnes();
    void batchReadsStandardInput();
    void laterLineWithTheSameNameWins();
    void usageErrorsWriteNothing_data();
    void usageErrorsWriteNothing();
    void unusableOutputIsAClearError_data();
    void unusableOutputIsAClearError();
    void refusedLineLeavesExistingFileAlone();
    void replacingLeavesNoTemporaryFiles();
    void leftoversOfAnEarlierRunAreNoObstacle();
    void leadingZerosAlikeInBothModes_data();
    void leadingZerosAlikeInBothModes();
    void controlCharactersInASingleText_data();
    void controlCharactersInASingleText();
    void controlCharactersInAListText_data();
    void controlCharactersInAListText();
    void hostileFieldsAreQuotedSafely();
    void longRunsOfRefusedLinesAreAllReported();
    void linkInTheFolderIsReplacedNotFollowed();
    void progressOnlyForLongListsOnATerminal_data();
    void progressOnlyForLongListsOnATerminal();
    void progressIsGoneBeforeTheNextMessage_data();
    void progressIsGoneBeforeTheNextMessage();
    void listsTemplatesFromTheirPixels();
    void helpAndVersion();
    void helpAndErrorsListTheFormats();

private:
    // What one call of runCommandLine left behind. The status stays -1 when run gives up before
    // that call because its input file could not be prepared.
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    // By default standard input is empty and the error stream counts as redirected; erasesLines
    // says whether the terminal understands the erase sequence, so it matters to the progress
    // tests, which pass terminal as true.
    Run run(const QStringList &arguments, const QByteArray &standardInput = {},
            bool terminal = false, bool erasesLines = true);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Hidden entries and subfolders are listed too, so a temporary file left by a write makes an
    // exact comparison fail. The list is sorted by name, so tests can compare it although writer
    // threads may finish in another order.
    QStringList folderEntries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A check that fails in here records the failure but returns from this function only; the
    // calling test goes on to its next statement.
    void writeList(const QString &name, const QByteArray &bytes);

    // Owns the folder under test; replacing the pointer destroys the old QTemporaryDir, which
    // removes its folder and the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// One button to draw. The tag names the data row in the single-button test and is the failure
// message in the batch test, where the samples share one run.
struct Sample {
    const char *tag;
    int index;
    QString text;
};

// Every text length, blanks, characters the font lacks and a surrogate pair.
const QList<Sample> kSamples{
    {"start-up button", 11, QStringLiteral("ABCDE")},
    {"bare template", 0, QString()},
    {"one letter", 5, QStringLiteral("I")},
    {"blank first", 3, QStringLiteral(" AB")},
    {"four digits", 8, QStringLiteral("2401")},
    {"japanese", 2, QStringLiteral("日本")},
    {"surrogate pair", 9,
     QString::fromUtf8("\xF0\x9D\x84\x9E"
                       "x")},
    {"bare after text", 6, QString()},
};

// What the editor's 出力 writes: its preview as MainWindow composes it, through the shared writer.
QByteArray editorExport(int index, const QString &text, const QString &path)
{
    // A new picture box for each call, so a reference holds nothing of an earlier button. The file
    // stays at the path given, which is why tests that list the folder afterwards pass a path
    // elsewhere or expect it in the listing.
    PictureBox preview = makeButtonPictureBox();
    // One flag per template with a single one set, as composeButton takes the choice. The index
    // must lie from 0 to kTemplateCount - 1, since it is used on the array without a check.
    std::array<bool, kTemplateCount> selected{};
    selected[index] = true;
    composeButton(selected, templatePictures(), text, preview);
    // Without the reference file no comparison means anything, so a failed write ends the whole
    // test program instead of one test.
    if (const auto failure = replaceImageFile(path, preview.image(), ImageFormat::Bmp))
        qFatal("cannot write %s: problem %d", qPrintable(path), int(failure->problem));
    QFile file(path);
    // Empty bytes stand for a reference that could not be read back;
    // singleButtonMatchesEditorExport checks the size to tell this from a real one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

using test::readAll;

} // namespace

void CommandLineTest::init()
{
    // Called before each test function, and for a data-driven one before each row, so rows do not
    // see one another's files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

CommandLineTest::Run CommandLineTest::run(const QStringList &arguments,
                                          const QByteArray &standardInput, bool terminal,
                                          bool erasesLines)
{
    // The two streams write straight into this object's strings, so it has to outlive them in
    // place.
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    // Standard input as a descriptor, from a file outside the folder under test.
    QTemporaryFile input;
    // Flushed because the bytes are read back through a second descriptor, which sees what has
    // reached the file and not what QFile still buffers.
    if (!input.open() || input.write(standardInput) != standardInput.size() || !input.flush())
        return result;
    // Opened anew instead of borrowing the temporary file's own handle, whose position is at the
    // end after the write; this descriptor starts at the first byte.
    const int fd = ::open(QFile::encodeName(input.fileName()).constData(), O_RDONLY);
    CommandLineIo io{out, err, fd, terminal};
    io.errorErasesLines = erasesLines;
    // The program's name goes first, as in argv, so the tests list only what follows it.
    result.status = runCommandLine(QStringList{QStringLiteral("corvane-button")} + arguments, io);
    ::close(fd);
    // Both streams are flushed before the result is handed over, so the tests compare complete
    // text.
    out.flush();
    err.flush();
    return result;
}

void CommandLineTest::writeList(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write counts as a failure as well. The file is closed when it goes out of scope, so
    // the bytes are on hand for a run started right after this returns.
    QCOMPARE(file.write(bytes), bytes.size());
}

void CommandLineTest::singleButtonMatchesEditorExport_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // One row per sample, so that a mismatch is reported under the sample's tag and the other
    // samples are still tried.
    for (const Sample &sample : kSamples)
        QTest::newRow(sample.tag) << sample.index << sample.text;
}

void CommandLineTest::singleButtonMatchesEditorExport()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    const QByteArray expected = editorExport(index, text, path(QStringLiteral("editor.bmp")));
    // Checked before the run, so that a reference that came back empty fails here and is not
    // compared with the renderer's file.
    QCOMPARE(expected.size(), 4838);
    const Run r = run({"--template", QString::number(index), "--text", text, "--output",
                       path(QStringLiteral("cli.bmp"))});
    QCOMPARE(r.status, kExitSuccess);
    QCOMPARE(r.err, QString());
    QVERIFY(readAll(path(QStringLiteral("cli.bmp"))) == expected);
}

void CommandLineTest::batchMatchesEditorExport()
{
    // One process draws all of them on one picture box, in this order: a long text before an
    // empty one would show if anything of the previous button stayed behind.
    QByteArray list;
    // The names carry no ending, so the format has to come from the default and not from the name.
    // Sample 1 has an empty text and gives the line "0", tab, tab, "b1": the middle field is empty
    // but still there.
    for (int i = 0; i < kSamples.size(); ++i)
        list += QByteArray::number(kSamples[i].index) + '\t' + kSamples[i].text.toUtf8() + '\t' +
                "b" + QByteArray::number(i) + '\n';
    writeList(QStringLiteral("list.txt"), list);
    QDir().mkpath(path(QStringLiteral("out")));
    const Run r = run(
        {"--batch", path(QStringLiteral("list.txt")), "--output-dir", path(QStringLiteral("out"))});
    QCOMPARE(r.status, kExitSuccess);
    QCOMPARE(r.err, QString());
    // Compared only after the run has ended. The references go to the folder above out and
    // overwrite one another, as each is read back before the next is made.
    for (int i = 0; i < kSamples.size(); ++i) {
        const QByteArray expected =
            editorExport(kSamples[i].index, kSamples[i].text, path(QStringLiteral("editor.bmp")));
        QVERIFY2(readAll(path(QStringLiteral("out/b%1").arg(i))) == expected, kSamples[i].tag);
    }
}

void CommandLineTest::pngHoldsTheSamePixels()
{
    const QString png = path(QStringLiteral("b.png"));
    // The format's name is given in capitals here and in small letters for the list below; both
    // have to be accepted.
    QCOMPARE(run({"--template", "4", "--text", "OK", "--output", png, "--format", "PNG"}).status,
             kExitSuccess);
    // The eight-byte signature that opens a PNG file, which shows that --format decided the
    // encoding.
    QCOMPARE(readAll(png).left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    QImage image(png, "png");
    // QImage's comparison is false for images of different pixel formats, whatever their colours,
    // so both sides are brought to the same format first.
    QCOMPARE(image.convertToFormat(QImage::Format_RGB888),
             composeButtonImage(4, QStringLiteral("OK")).convertToFormat(QImage::Format_RGB888));

    writeList(QStringLiteral("list.txt"), "4\tOK\tb2.png\n");
    QCOMPARE(run({"--batch", path(QStringLiteral("list.txt")), "--output-dir", m_dir->path(),
                  "--format", "png"})
                 .status,
             kExitSuccess);
    // One button gives the same bytes whether it was drawn alone or from a list.
    QCOMPARE(readAll(path(QStringLiteral("b2.png"))), readAll(png));
}

void CommandLineTest::batchWritesGoodLinesAndReportsBadOnes()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("out/taken"))));
    const QByteArray absolute = QFile::encodeName(path(QStringLiteral("absolute.bmp")));
    const QByteArrayList lines{
        "# panel",             // 1
        "0\tOK\tgood1.bmp",    // 2
        "12\tA\tindex.bmp",    // 3
        "",                    // 4
        "1\tABCDEF\tlong.bmp", // 5
        "2\tA\t../escape.bmp", // 6
        "3\tA",                // 7
        "4\tAB\tgood2.bmp",    // 8
        "5\tA\tsub/x.bmp",     // 9
        "6\tA\t..",            // 10
        "7\tA\t",              // 11
        "x\tA\tnumber.bmp",    // 12
        "8\t\tgood3",          // 13
        "9\tA\t" + absolute,   // 14
        "10\tA\tout",          // 15
        "11\tA\ttaken",        // 16: a folder's name
    };
    writeList(QStringLiteral("list.txt"), lines.join('\n') + '\n');

    const Run r = run(
        {"--batch", path(QStringLiteral("list.txt")), "--output-dir", path(QStringLiteral("out"))});
    // Refused lines give this status even though the good lines were written; a bad line in a list
    // is not a usage error.
    QCOMPARE(r.status, kExitWriteFailed);

    // Hidden files are included, so a temporary file left by one of the refused lines would show
    // up here.
    QStringList written = QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    QCOMPARE(written, QStringList({"good1.bmp", "good2.bmp", "good3", "out"}));
    QCOMPARE(readAll(path(QStringLiteral("out/good3"))).size(), 4838);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("escape.bmp"))));
    QVERIFY(!QFileInfo::exists(QString::fromUtf8(absolute)));

    // Every refused line once, in order, each with its number.
    QList<int> reported;
    // Multiline mode lets the caret match at the start of every line of the error text. The
    // closing count has no "line N:" in it and so is not picked up, and the last \S demands that
    // some message follows the number.
    static const QRegularExpression lineNumber(QStringLiteral("^corvane-button: line (\\d+): \\S"),
                                               QRegularExpression::MultilineOption);
    for (auto it = lineNumber.globalMatch(r.err); it.hasNext();)
        reported.append(it.next().captured(1).toInt());
    QCOMPARE(reported, QList<int>({3, 5, 6, 7, 9, 10, 11, 12, 14, 16}));
    QVERIFY2(r.err.contains(QStringLiteral("10 of 14 lines")), qPrintable(r.err));
}

void CommandLineTest::batchReadsStandardInput()
{
    const Run r = run({"--batch", "-", "--output-dir", m_dir->path()},
                      "11\tABCDE\tstart.bmp\n3\tABCDEFG\tbad.bmp\n");
    QCOMPARE(r.status, kExitWriteFailed);
    QVERIFY2(r.err.contains(QStringLiteral("line 2:")), qPrintable(r.err));
    // Listed before the reference is made, because editorExport puts editor.bmp into this same
    // folder.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("start.bmp")});
    QVERIFY(readAll(path(QStringLiteral("start.bmp"))) ==
            editorExport(11, QStringLiteral("ABCDE"), path(QStringLiteral("editor.bmp"))));
}

void CommandLineTest::laterLineWithTheSameNameWins()
{
    // Far enough apart to be written by different threads; the refused last line changes
    // nothing.
    QByteArray list = "0\tFIRST\tsame.bmp\n";
    for (int i = 0; i < 100; ++i)
        list += "1\tA\tb" + QByteArray::number(i) + "\n";
    list += "9\tLAST\tsame.bmp\n3\tTOOLONG\tsame.bmp\n";
    const Run r = run({"--batch", "-", "--output-dir", m_dir->path()}, list);
    QCOMPARE(r.status, kExitWriteFailed);
    QVERIFY(r.err.contains(QStringLiteral("line 103:")));
    // The 100 names b0 to b99 and same.bmp, which three lines name but which is one file.
    QCOMPARE(folderEntries().size(), 101);
    const QTemporaryDir elsewhere;
    QVERIFY(readAll(path(QStringLiteral("same.bmp"))) ==
            editorExport(9, QStringLiteral("LAST"), elsewhere.filePath(QStringLiteral("e.bmp"))));
}

void CommandLineTest::usageErrorsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The table is filled before init has made the row's folder, so its path is not known yet. An
    // @ stands for it, and the test puts the path in.
    const QString out = QStringLiteral("@/b.bmp");
    QTest::newRow("unknown option") << QStringList{"--colour", "red"};
    QTest::newRow("nothing to do") << QStringList{};
    // One past the last template, 11; the row below is one before the first.
    QTest::newRow("index 12") << QStringList{"--template", "12", "--text", "A", "--output", out};
    QTest::newRow("index -1") << QStringList{"--template", "-1", "--text", "A", "--output", out};
    QTest::newRow("index word") << QStringList{"--template", "red", "--text", "A", "--output", out};
    QTest::newRow("six characters")
        << QStringList{"--template", "1", "--text", "ABCDEF", "--output", out};
    QTest::newRow("missing text") << QStringList{"--template", "1", "--output", out};
    QTest::newRow("missing output") << QStringList{"--template", "1", "--text", "A"};
    QTest::newRow("missing value") << QStringList{"--template", "1", "--text", "A", "--output"};
    QTest::newRow("empty output") << QStringList{"--template", "1", "--text", "A", "--output", ""};
    QTest::newRow("format gif") << QStringList{"--template", "1", "--text",   "A",
                                               "--output",   out, "--format", "gif"};
    QTest::newRow("given twice") << QStringList{"--template", "1", "--template", "2",
                                                "--text",     "A", "--output",   out};
    QTest::newRow("transparent twice") << QStringList{
        "--template",   "1", "--text", "A", "--output", out, "--format", "png", "--transparent",
        "--transparent"};
    QTest::newRow("built-in font twice") << QStringList{
        "--template", "1", "--text", "A", "--output", out, "--builtin-font", "--builtin-font"};
    QTest::newRow("list twice") << QStringList{"--list-templates", "--list-templates"};
    QTest::newRow("stray argument")
        << QStringList{"--template", "1", "--text", "A", "--output", out, "extra"};
    // Both halves would be valid alone, so only their combination can be the reason for refusing
    // it.
    QTest::newRow("two modes") << QStringList{"--template",   "1", "--text",  "A",
                                              "--output",     out, "--batch", "@/list.txt",
                                              "--output-dir", "@"};
    QTest::newRow("batch without folder") << QStringList{"--batch", "@/list.txt"};
    QTest::newRow("folder without batch") << QStringList{"--output-dir", "@"};
    QTest::newRow("list missing") << QStringList{"--batch", "@/none.txt", "--output-dir", "@"};
    QTest::newRow("list is a folder") << QStringList{"--batch", "@", "--output-dir", "@"};
    QTest::newRow("batch format gif")
        << QStringList{"--batch", "@/list.txt", "--output-dir", "@", "--format", "gif"};
    // --format is a known option with a good value here; it is refused because listing the
    // templates writes no image.
    QTest::newRow("list with format") << QStringList{"--list-templates", "--format", "png"};
}

void CommandLineTest::usageErrorsWriteNothing()
{
    QFETCH(QStringList, arguments);
    // Present in every row, so that a row naming it fails for its own reason and not because the
    // list is missing.
    writeList(QStringLiteral("list.txt"), "1\tA\tlisted.bmp\n");
    for (QString &argument : arguments)
        argument.replace(u'@', m_dir->path());
    const Run r = run(arguments);
    QCOMPARE(r.status, kExitUsage);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("corvane-button: ")), qPrintable(r.err));
    // Only the test's own list is left: neither b.bmp nor listed.bmp was written before the error
    // was found.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("list.txt")});
}

void CommandLineTest::unusableOutputIsAClearError_data()
{
    // Paths in the first two columns are written with @ for the folder, as in the usage table; the
    // reasons hold no path.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the message has to name
    QTest::addColumn<QString>("reason");
    QTest::newRow("file in missing folder")
        << QStringList{"--template", "1", "--text", "A", "--output", "@/none/b.bmp"}
        << "@/none/b.bmp"
        << "its folder does not exist";
    QTest::newRow("file under a file")
        << QStringList{"--template", "1", "--text", "A", "--output", "@/list.txt/b.bmp"}
        << "@/list.txt/b.bmp"
        << "not a folder";
    QTest::newRow("file is a folder")
        << QStringList{"--template", "1", "--text", "A", "--output", "@/folder"} << "@/folder"
        << "a folder has that name";
    // An ordinary open for writing waits until something reads the pipe. A run that did so would
    // hang in this row instead of giving the message.
    QTest::newRow("pipe nothing reads")
        << QStringList{"--template", "1", "--text", "A", "--output", "@/pipe"} << "@/pipe"
        << "nothing is reading from the pipe";
    // The device can be opened and fails when it is written to, so this row covers an error that
    // comes later than those of the paths above.
    QTest::newRow("full device") << QStringList{"--template", "1",        "--text",
                                                "A",          "--output", "@/full"}
                                 << "@/full"
                                 << "no space left on the device";
    QTest::newRow("missing folder")
        << QStringList{"--batch", "@/list.txt", "--output-dir", "@/none"} << "@/none"
        << "does not exist";
    QTest::newRow("folder is a file")
        << QStringList{"--batch", "@/list.txt", "--output-dir", "@/list.txt"} << "@/list.txt"
        << "is not a folder";
}

void CommandLineTest::unusableOutputIsAClearError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    writeList(QStringLiteral("list.txt"), "1\tA\tlisted.bmp\n");
    QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
    // A pipe, and a full device of the test's own (1, 7 is /dev/full) where it may make one.
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    const bool device = ::mknod(QFile::encodeName(path(QStringLiteral("full"))).constData(),
                                S_IFCHR | 0600, makedev(1, 7)) == 0;
    // Only the row that needs the device is skipped; the others run without it, since the node
    // plays no part in them.
    if (!device && named.endsWith(QStringLiteral("/full")))
        QSKIP("the test may not make device nodes here (only root may)");
    for (QString &argument : arguments)
        argument.replace(u'@', m_dir->path());
    // The expected path holds the placeholder too and must be filled in before it is looked for in
    // the message.
    named.replace(u'@', m_dir->path());
    const Run r = run(arguments);
    // The arguments are well formed in these rows, so the status is the one for failed writes and
    // not the one for usage errors.
    QCOMPARE(r.status, kExitWriteFailed);
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
    // The renderer speaks English, whatever the editor's writer says in Japanese.
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    // The range takes in hiragana, katakana and the common kanji, so a reason passed on from the
    // editor's writer would be caught.
    static const QRegularExpression japanese(QStringLiteral("[\\x{3000}-\\x{9FFF}]"));
    QVERIFY2(!r.err.contains(japanese), qPrintable(r.err));
    // One message and no more: with an output folder that cannot be used, a batch stops without
    // adding a count of unwritten lines.
    QCOMPARE(r.err.count(u'\n'), 1);
    // The pipe and the device node are in the folder as well, but QDir leaves such entries out
    // unless QDir::System is asked for.
    QCOMPARE(folderEntries(), QStringList({"folder", "list.txt"}));
}

void CommandLineTest::refusedLineLeavesExistingFileAlone()
{
    // Seven characters are more than a button takes, so the line is refused; the old file must
    // still be whole, which rules out emptying the target before the line has been checked.
    writeList(QStringLiteral("keep.bmp"), "the user's own file");
    writeList(QStringLiteral("list.txt"), "1\tTOOLONG\tkeep.bmp\n");
    const Run r = run({"--batch", path(QStringLiteral("list.txt")), "--output-dir", m_dir->path()});
    QCOMPARE(r.status, kExitWriteFailed);
    QCOMPARE(readAll(path(QStringLiteral("keep.bmp"))), QByteArray("the user's own file"));
}

void CommandLineTest::replacingLeavesNoTemporaryFiles()
{
    // Longer than the 4838 bytes of a button, so that writing over the old bytes without cutting
    // the file would leave some of them at the end.
    writeList(QStringLiteral("single.bmp"), QByteArray(10000, 'x'));
    writeList(QStringLiteral("listed.bmp"), QByteArray(10000, 'x'));
    writeList(QStringLiteral("list.txt"), "2\tAB\tlisted.bmp\n");
    QCOMPARE(
        run({"--template", "2", "--text", "AB", "--output", path(QStringLiteral("single.bmp"))})
            .status,
        kExitSuccess);
    QCOMPARE(
        run({"--batch", path(QStringLiteral("list.txt")), "--output-dir", m_dir->path()}).status,
        kExitSuccess);
    // Replaced whole: a longer old file leaves no tail behind.
    const QByteArray expected =
        editorExport(2, QStringLiteral("AB"), path(QStringLiteral("editor.bmp")));
    QVERIFY(readAll(path(QStringLiteral("single.bmp"))) == expected);
    QVERIFY(readAll(path(QStringLiteral("listed.bmp"))) == expected);
    // The editor.bmp in the list is the reference made just above; a temporary file of either run
    // would be an extra entry, as hidden files are listed.
    QCOMPARE(folderEntries(), QStringList({"editor.bmp", "list.txt", "listed.bmp", "single.bmp"}));
}

void CommandLineTest::leftoversOfAnEarlierRunAreNoObstacle()
{
    // What a killed run of the same process id left behind, as in a container where the
    // renderer is process 1 on every run.
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    QStringList leftovers;
    // The run takes place in this process, so getpid gives the very id it would use. Numbers 0 to
    // 19 occupy as many names as the list below has buttons.
    for (int i = 0; i < 20; ++i) {
        leftovers.append(QStringLiteral(".corvane-button-%1-%2.tmp").arg(::getpid()).arg(i));
        writeList(QStringLiteral("out/") + leftovers.constLast(), "half a button");
    }
    QByteArray list;
    for (int i = 0; i < 20; ++i)
        list += "3\tA\tb" + QByteArray::number(i) + "\n";
    writeList(QStringLiteral("list.txt"), list);
    const Run r = run(
        {"--batch", path(QStringLiteral("list.txt")), "--output-dir", path(QStringLiteral("out"))});
    QCOMPARE(r.status, kExitSuccess);
    QCOMPARE(r.err, QString());
    // The pattern keeps only names that begin with a dot, which leaves the buttons b0 to b19 out.
    const QStringList hidden = QDir(path(QStringLiteral("out")))
                                   .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    // Compared as sets, since the order does not matter: the old leftovers are still there and the
    // run has added none of its own.
    QCOMPARE(QSet<QString>(hidden.begin(), hidden.end()),
             QSet<QString>(leftovers.begin(), leftovers.end()));
    QCOMPARE(readAll(path(QStringLiteral("out/b19"))).size(), 4838);
}

void CommandLineTest::leadingZerosAlikeInBothModes_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("meant"); // -1 when refused
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("01") << "01" << 1;
    // Read as decimal, so this is 11 and not the octal 9.
    QTest::newRow("011") << "011" << 11;
    // Has far more digits than a 64-bit number can hold, yet its value is 5, so the length of the
    // field alone must not decide.
    QTest::newRow("00000000000000000000000000005") << "00000000000000000000000000005" << 5;
    // Decimal 12 is one past the last template. Read as octal it would be 10 and wrongly accepted.
    QTest::newRow("012") << "012" << -1;
    // Starts with 1 and ends in 1, so a reader that dropped the digits it cannot hold might take
    // it for a valid index.
    QTest::newRow("100000000000000000000000000001") << "100000000000000000000000000001" << -1;
}

void CommandLineTest::leadingZerosAlikeInBothModes()
{
    QFETCH(QString, index);
    QFETCH(int, meant);
    const Run single =
        run({"--template", index, "--text", "AB", "--output", path(QStringLiteral("single"))});
    // The same characters become the first field of a list line, so both modes see the index
    // exactly as the row gives it.
    const Run batch =
        run({"--batch", "-", "--output-dir", m_dir->path()}, index.toUtf8() + "\tAB\tbatch\n");
    // The same refusal has a different status in each mode: on the command line it is a usage
    // error, in a list it is one line not written.
    if (meant < 0) {
        QCOMPARE(single.status, kExitUsage);
        QCOMPARE(batch.status, kExitWriteFailed);
        QVERIFY(folderEntries().isEmpty());
        return;
    }
    QCOMPARE(single.status, kExitSuccess);
    QCOMPARE(batch.status, kExitSuccess);
    // References are made outside the folder under test, which then holds only what the renderer
    // wrote.
    const QTemporaryDir elsewhere;
    const QByteArray expected =
        editorExport(meant, QStringLiteral("AB"), elsewhere.filePath(QStringLiteral("e.bmp")));
    QVERIFY(readAll(path(QStringLiteral("single"))) == expected);
    QVERIFY(readAll(path(QStringLiteral("batch"))) == expected);
}

namespace {

// A text with one control character in it as the message names it, the character's code point
// written as the message writes it; an empty message for a text that is drawn.
struct TextSample {
    const char *tag;
    QString text;
    QString quoted; // the text as the message quotes it
    QString codePoint;
};

const QList<TextSample> kControlTexts{
    {"tab", QStringLiteral("A\tB"), QStringLiteral("\"A\\tB\""), QStringLiteral("0009")},
    {"CR", QStringLiteral("A\rB"), QStringLiteral("\"A\\rB\""), QStringLiteral("000D")},
    {"LF", QStringLiteral("A\nB"), QStringLiteral("\"A\\nB\""), QStringLiteral("000A")},
    {"escape", QStringLiteral("\x1b[2J"), QStringLiteral("\"\\x1B[2J\""), QStringLiteral("001B")},
    {"U+0001", QStringLiteral("A\x01"), QStringLiteral("\"A\\x01\""), QStringLiteral("0001")},
    {"NUL", QString(QChar(0)) + u'A', QStringLiteral("\"\\x00A\""), QStringLiteral("0000")},
    {"DEL", QStringLiteral("AB\x7f"), QStringLiteral("\"AB\\x7F\""), QStringLiteral("007F")},
    {"U+0085", QStringLiteral("A\u0085"), QStringLiteral("\"A\\u0085\""), QStringLiteral("0085")},
    {"U+009F", QStringLiteral("\u009fAB"), QStringLiteral("\"\\u009FAB\""), QStringLiteral("009F")},
};

// Joiners, emoji and surrogate pairs are characters like any other.
const QList<QPair<const char *, QString>> kDrawnTexts{
    {"zero-width joiner", QStringLiteral("A\u200dB")},
    {"emoji", QStringLiteral("\U0001F600")},
    {"emoji joined", QStringLiteral("\U0001F469\u200d\U0001F4BB")},
    {"surrogate pair and letters", QStringLiteral("\U0001D11EABCD")},
    {"no-break space", QStringLiteral("A\u00a0B")},
};

QString controlMessage(const QString &quoted, const QString &codePoint)
{
    // Both places are filled by one call of arg, so a percent sign and digit inside the quoted
    // text would not be taken for the second place.
    return QStringLiteral("text %1 holds a control character (U+%2); a button takes none")
        .arg(quoted, codePoint);
}

} // namespace

void CommandLineTest::controlCharactersInASingleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: drawn
    for (const TextSample &sample : kControlTexts)
        QTest::newRow(sample.tag) << sample.text << controlMessage(sample.quoted, sample.codePoint);
    // The pair followed by ABCD is six UTF-16 units but five characters, so that row passes only
    // if the length limit counts characters.
    for (const auto &[tag, text] : kDrawnTexts)
        QTest::newRow(tag) << text << QString();
}

void CommandLineTest::controlCharactersInASingleText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const Run r =
        run({"--template", "3", "--text", text, "--output", path(QStringLiteral("b.bmp"))});
    if (!message.isEmpty()) {
        // A usage error, as the editor's text box would not have taken the text.
        QCOMPARE(r.status, kExitUsage);
        // Only the first line is compared, as a usage error is followed by a second line that
        // points to the help.
        QCOMPARE(r.err.section(u'\n', 0, 0), QStringLiteral("corvane-button: ") + message);
        QVERIFY(folderEntries().isEmpty());
        return;
    }
    QCOMPARE(r.status, kExitSuccess);
    QCOMPARE(r.err, QString());
    const QTemporaryDir elsewhere;
    QVERIFY(readAll(path(QStringLiteral("b.bmp"))) ==
            editorExport(3, text, elsewhere.filePath(QStringLiteral("e.bmp"))));
}

void CommandLineTest::controlCharactersInAListText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: drawn
    // A tab and LF divide a list's fields and lines, a CR before the line's end is refused as
    // a list whose lines end in CR, and a list with a NUL in it is refused whole: none of them
    // reaches a text.
    for (const TextSample &sample : kControlTexts) {
        // Of the nine control texts this drops tab, CR, LF and NUL. Escape, U+0001, DEL, U+0085
        // and U+009F remain as rows.
        const bool reachesText =
            std::none_of(sample.text.cbegin(), sample.text.cend(), [](QChar c) {
                return c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0);
            });
        if (reachesText)
            QTest::newRow(sample.tag)
                << sample.text << controlMessage(sample.quoted, sample.codePoint);
    }
    for (const auto &[tag, text] : kDrawnTexts)
        QTest::newRow(tag) << text << QString();
}

void CommandLineTest::controlCharactersInAListText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The line between two good ones, which are written whatever becomes of it.
    const Run r = run({"--batch", "-", "--output-dir", m_dir->path()},
                      "1\tA\tbefore.bmp\n3\t" + text.toUtf8() + "\tb.bmp\n2\tB\tafter.bmp\n");
    if (!message.isEmpty()) {
        QCOMPARE(r.status, kExitWriteFailed);
        // The whole error text is compared, so the good lines around the refused one must not
        // cause a message of their own.
        QCOMPARE(r.err, QStringLiteral("corvane-button: line 2: ") + message +
                            QStringLiteral("\ncorvane-button: 1 of 3 lines not written\n"));
        QCOMPARE(folderEntries(), QStringList({"after.bmp", "before.bmp"}));
        return;
    }
    QCOMPARE(r.status, kExitSuccess);
    QCOMPARE(r.err, QString());
    QCOMPARE(folderEntries(), QStringList({"after.bmp", "b.bmp", "before.bmp"}));
    const QTemporaryDir elsewhere;
    QVERIFY(readAll(path(QStringLiteral("b.bmp"))) ==
            editorExport(3, text, elsewhere.filePath(QStringLiteral("e.bmp"))));
}

void CommandLineTest::hostileFieldsAreQuotedSafely()
{
    // Each field tries to act on the terminal or to pass for another message.
    const QByteArrayList lines{
        "\x1b]0;owned\x07\tA\ta",
        "1\t\x1b[2J\x1b[H\tb",
        "1\tA\rcorvane-button: line 9: fine\tc",
        "1\t" + QByteArray(1 << 20, 'A') + "\td",
        "1\tA\tsub/\x1b[31m",
        "1\tA\xc2\x9b[2J;1H\te",
    };
    // Joined without a line feed at the end, so the last field also checks that a list's final
    // line is read when nothing closes it.
    const Run r = run({"--batch", "-", "--output-dir", m_dir->path()}, lines.join('\n'));
    QCOMPARE(r.status, kExitWriteFailed);
    // An option's name as well, which Qt's parser words.
    const Run option = run({QStringLiteral("--\x1b]0;owned\a")});
    QCOMPARE(option.status, kExitUsage);
    // Both runs' messages go through the same checks below. A line feed let through from a field
    // would split its message and change the count.
    const QStringList messages = (r.err + option.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(messages.size(), 9); // six refusals, the count and the usage error's two lines
    for (const QString &message : messages) {
        QVERIFY2(message.startsWith(QStringLiteral("corvane-button: ")) ||
                     message.startsWith(QStringLiteral("Try 'corvane-button")),
                 qPrintable(message));
        // The fourth line's text is 1 << 20 = 1048576 characters long, so its message can stay
        // this short only if the quoted text is cut.
        QVERIFY2(message.size() < 160, qPrintable(message.left(160)));
        // This Unicode category covers the characters below U+0020, DEL and U+0080 to U+009F, so
        // the one-character form of the escape sequence in the last line is caught too.
        for (const QChar c : message)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(message));
    }
}

void CommandLineTest::longRunsOfRefusedLinesAreAllReported()
{
    // More refusals in one read of the list than the runner keeps unreported, around writes
    // that name one file again and again.
    QByteArray list = "1\tA\tfirst\n";
    // Four of these lines, at i = 0, 5000, 10000 and 15000, are good and name the file first; the
    // other 19996 have a single field and are refused.
    for (int i = 0; i < 20000; ++i)
        list += i % 5000 == 0 ? "2\tB\tfirst\n" : "x\n";
    list += "3\tC\tlast\n";
    const Run r = run({"--batch", "-", "--output-dir", m_dir->path()}, list);
    QCOMPARE(r.status, kExitWriteFailed);
    QCOMPARE(r.err.count(QStringLiteral("expected 3 tab-separated fields")), 20000 - 4);
    // The total is the opening line, the 20000 of the loop and the closing one: 20002. The count
    // has to be the last thing written, after the messages for the single lines.
    QVERIFY2(r.err.endsWith(QStringLiteral("19996 of 20002 lines not written\n")),
             qPrintable(r.err.right(80)));
    QCOMPARE(folderEntries(), QStringList({"first", "last"}));
    const QTemporaryDir elsewhere;
    QVERIFY(readAll(path(QStringLiteral("first"))) ==
            editorExport(2, QStringLiteral("B"), elsewhere.filePath(QStringLiteral("e.bmp"))));
}

void CommandLineTest::linkInTheFolderIsReplacedNotFollowed()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    writeList(QStringLiteral("outside.bmp"), "not the renderer's");
    // The link lies in the output folder and points to a file outside it; opening the link's name
    // for writing would change that file.
    QVERIFY(QFile::link(path(QStringLiteral("outside.bmp")), path(QStringLiteral("out/link.bmp"))));
    writeList(QStringLiteral("list.txt"), "7\tAB\tlink.bmp\n");
    QCOMPARE(run({"--batch", path(QStringLiteral("list.txt")), "--output-dir",
                  path(QStringLiteral("out"))})
                 .status,
             kExitSuccess);
    QCOMPARE(readAll(path(QStringLiteral("outside.bmp"))), QByteArray("not the renderer's"));
    // The name now belongs to a regular file, so the link itself was replaced by the finished
    // button.
    QVERIFY(!QFileInfo(path(QStringLiteral("out/link.bmp"))).isSymLink());
    QCOMPARE(readAll(path(QStringLiteral("out/link.bmp"))).size(), 4838);
}

void CommandLineTest::progressOnlyForLongListsOnATerminal_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("shown");
    // The limit itself already counts as long; the last row, one line below it, is the longest
    // list that shows nothing.
    QTest::newRow("long, terminal") << kProgressMinimumLines << true << true;
    QTest::newRow("long, redirected") << kProgressMinimumLines << false << false;
    QTest::newRow("short, terminal") << kProgressMinimumLines - 1 << true << false;
}

void CommandLineTest::progressOnlyForLongListsOnATerminal()
{
    QFETCH(int, lines);
    QFETCH(bool, terminal);
    QFETCH(bool, shown);
    QByteArray list;
    // The remainder keeps the index valid for any number of lines, and the names differ, so the
    // folder must end up with one file per line.
    for (int i = 0; i < lines; ++i)
        list += QByteArray::number(i % kTemplateCount) + "\tA\tb" + QByteArray::number(i) + "\n";
    const Run r = run({"--batch", "-", "--output-dir", m_dir->path()}, list, terminal);
    QCOMPARE(r.status, kExitSuccess);
    QCOMPARE(int(folderEntries().size()), lines);
    // Both places take the same number, so 50 lines would give "50/50": the progress has to reach
    // the end and not stop at its last interval.
    const QString last = QStringLiteral("%1/%1").arg(lines);
    QCOMPARE(r.err.contains(last), shown);
    // With no progress shown, a run without refusals has nothing to say on the error stream.
    if (!shown)
        QCOMPARE(r.err, QString());
}

namespace {

// What a terminal shows of `text`: CR back to the line's start, characters over what is there,
// and, where it `erases`, "\x1b[K" clearing the rest of the line; a terminal that does not
// shows the sequence's characters.
QStringList screen(const QString &text, bool erases)
{
    QStringList rows{QString()};
    qsizetype column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Refers into the list, so it must not be used once the line feed's branch has appended,
        // which may move the rows.
        QString &row = rows.last();
        if (text[i] == u'\n') {
            rows.append(QString());
            column = 0;
        } else if (text[i] == u'\r') {
            // Only the position changes. What was on the row stays until something is written over
            // it or erased, which is how a leftover of the progress would show.
            column = 0;
        } else if (erases && QStringView(text).sliced(i).startsWith(u"\x1b[K")) {
            row.truncate(column);
            // The sequence has three characters; two are skipped here and the loop's own step
            // takes the third.
            i += 2;
        } else {
            // The column is at most the row's length, since a line feed or CR sets it to 0 and
            // erasing cuts the row at it. So a character either replaces one or is added right at
            // the end.
            if (column < row.size())
                row[column] = text[i];
            else
                row.append(text[i]);
            ++column;
        }
    }
    // Blanks at a row's end cannot be seen, and a console that cannot erase is cleared by writing
    // them. "12/12", CR, five blanks, CR and "X" leave "X" with four blanks, which becomes "X".
    for (QString &row : rows)
        while (row.endsWith(u' '))
            row.chop(1);
    return rows;
}

} // namespace

void CommandLineTest::progressIsGoneBeforeTheNextMessage_data()
{
    QTest::addColumn<bool>("erases");
    QTest::newRow("a terminal that erases lines") << true;
    QTest::newRow("a console without escape sequences") << false;
}

void CommandLineTest::progressIsGoneBeforeTheNextMessage()
{
    QFETCH(bool, erases);
    QByteArray list;
    for (int i = 0; i < kProgressMinimumLines; ++i)
        list += QByteArray::number(i % kTemplateCount) + "\tA\tb" + QByteArray::number(i) + "\n";
    // Comes after the full number of good lines, so the progress is already on the screen when
    // this refusal has to be printed.
    list += "12\tA\tbad\n";
    writeList(QStringLiteral("list.txt"), list);
    const QString folder = path(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(folder));
    const Run r = run({"--batch", path(QStringLiteral("list.txt")), "--output-dir", folder}, {},
                      true, erases);
    QCOMPARE(r.status, kExitWriteFailed);
    // The refused line counts towards the progress as well, so both numbers are one more than
    // kProgressMinimumLines.
    QVERIFY2(r.err.contains(QStringLiteral("line %1/%1").arg(kProgressMinimumLines + 1)),
             qPrintable(r.err));
    // The erase sequence may be sent only to a terminal that understands it; the other one would
    // show its characters.
    QCOMPARE(r.err.contains(u'\x1b'), erases);
    // The first row must begin with the message itself. Progress text left in front of it, or a
    // line feed sent to get past the progress, would fail here.
    const QString refused = screen(r.err, erases).constFirst();
    QVERIFY2(refused.startsWith(QStringLiteral("corvane-button: line %1: template index")
                                    .arg(kProgressMinimumLines + 1)),
             qPrintable(refused));
    // The rows after the first are the closing count and the empty row that its line feed opens,
    // so no progress is drawn again after the message.
    QCOMPARE(screen(r.err, erases).sliced(1),
             QStringList({QStringLiteral("corvane-button: 1 of %1 lines not written")
                              .arg(kProgressMinimumLines + 1),
                          QString()}));
}

void CommandLineTest::listsTemplatesFromTheirPixels()
{
    const Run r = run({"--list-templates"});
    QCOMPARE(r.status, kExitSuccess);
    // Empty parts are skipped because the text after the last line feed would otherwise count as
    // one more line.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kTemplateCount);
    for (int i = 0; i < kTemplateCount; ++i) {
        const QStringList fields = lines[i].split(u'\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], QString::number(i));
        // The fill colour as the template's middle pixel shows it.
        const QColor fill = templatePictures()[i].pixelColor(34, 11);
        // QColor gives the name in small letters, while the list prints the hex digits as
        // capitals.
        QCOMPARE(fields[1], fill.name(QColor::HexRgb).toUpper());
        QCOMPARE(fields[2], QString::fromLatin1(kTemplateColours[i].name));
    }
    // The loop takes its expected values from the program's own tables; this line is written out
    // by hand, so a change in those tables is noticed too.
    QCOMPARE(lines[5], QStringLiteral("5\t#FFFFFF\twhite"));
}

void CommandLineTest::helpAndVersion()
{
    const Run version = run({"--version"});
    QCOMPARE(version.status, kExitSuccess);
    // The whole output is compared, so a script can rely on this one line.
    QCOMPARE(version.out, QStringLiteral("corvane-button 1.0.0\n"));

    const Run help = run({"--help"});
    QCOMPARE(help.status, kExitSuccess);
    for (const char *option : {"--template", "--text", "--output", "--format", "--batch",
                               "--output-dir", "--list-templates", "--version"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
    QVERIFY(help.out.contains(QStringLiteral("N<TAB>TEXT<TAB>NAME")));
    // Neither call may leave a file behind, not even a temporary one.
    QVERIFY(folderEntries().isEmpty());
}

void CommandLineTest::helpAndErrorsListTheFormats()
{
    const Run help = run({"--help"});
    // The exact number ties down both places where the help shows the option in brackets, so a
    // format added in only one of them is noticed.
    QCOMPARE(help.out.count(QStringLiteral("[--format bmp|png]")), 2);
    QVERIFY(help.out.contains(QStringLiteral("--format bmp|png")));
    QVERIFY(help.out.contains(QStringLiteral("File format: bmp (default) or png.")));
    QVERIFY(help.out.contains(QStringLiteral("The format is --format's (default bmp)")));

    const Run unknown =
        run({"--template", "1", "--text", "A", "--output", path("b"), "--format", "tiff"});
    QCOMPARE(unknown.status, kExitUsage);
    // Only the beginning is compared, since the line pointing to the help follows. The value is
    // quoted as it was given, and the accepted names come after it.
    QVERIFY2(unknown.err.startsWith(
                 QStringLiteral("corvane-button: unknown format \"tiff\"; use bmp or png\n")),
             qPrintable(unknown.err));
}

// The test class is defined in this source file and not in a header, so the code that moc
// generates for it has to be included after the class, as the last line does.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
