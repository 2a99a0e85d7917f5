/*
 * Starts the built renderer as a separate process and judges it by exit status, output streams and
 * the files it leaves. Calls go through render() or start(), or through shell() for conditions
 * that need a shell; the tests that send signals or keep a list open while checking drive QProcess
 * themselves. The program runs inside a temporary folder made anew for each row, so relative names
 * in its arguments end up there. Expected images are composed in the test's own process with the
 * same library functions, and the two results are compared byte by byte.
 */
#include "batchlocks.h"
#include "composer.h"
#include "imageformat.h"
#include "lcarsfontconfig.h"
#include "processrun.h"
#include "testfiles.h"

#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

// The installed program as scripts use it: its own process, environment and standard streams.
class RendererProcessTest : public QObject {
    Q_OBJECT
private slots:
    // Also runs before each data row, so files of one row cannot satisfy or disturb the next.
    void init();
    void rendersWithoutADisplay();
    void exitStatuses_data();
    void exitStatuses();
    void readsTheListFromAPipe();
    void failedWriteKeepsTheExistingFile_data();
    void failedWriteKeepsTheExistingFile();
    void diskFillingUpIsNamedAsFull_data();
    void diskFillingUpIsNamedAsFull();
    void unusablePathsSayWhy_data();
    void unusablePathsSayWhy();
    void sameBytesOnAnXServer();
    void speaksOnlyInItsOwnWords_data();
    void speaksOnlyInItsOwnWords();
    void stopSignalsLeaveWholeFilesOnly_data();
    void stopSignalsLeaveWholeFilesOnly();
    void keepsWhatTheUserMayNotChange_data();
    void keepsWhatTheUserMayNotChange();
    void replacedFileKeepsItsOwner();
    void leftoversOfAKilledRunGoNotThoseOfALiveOne_data();
    void leftoversOfAKilledRunGoNotThoseOfALiveOne();
    void drawsAnInstalledLcars();
    void loadsNoPlugin();
    void aListFifoWithoutWriterStops();
    void writesToStandardOutput();
    void pngFromTheName_data();
    void pngFromTheName();
    void lostOutputIsAnError_data();
    void lostOutputIsAnError();
    void namesThatAreNotUtf8AreRefused_data();
    void namesThatAreNotUtf8AreRefused();
    void longNamesAreCutInMessages_data();
    void longNamesAreCutInMessages();
    void fontFileIsWhatIsDrawn();
    void fontFileLackingCharactersIsTold();
    void hugeFontFileIsRefused();

private:
    using Result = corvane::test::ProcessResult;
    // Runs a program to its end in the test's folder and returns its status and both output
    // streams.
    Result start(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment, const QByteArray &input = {});
    Result render(const QStringList &arguments, const QByteArray &input = {})
    {
        return start(QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments, displayless(), input);
    }
    static QProcessEnvironment displayless();
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Folders are not listed, hidden files are: lock and temporary files that stay behind make a
    // comparison fail.
    QStringList entries() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Also the working directory of the processes started, which is why the tests can pass bare
    // file names.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

using test::readAll;

// Empties an existing file first. A failed check leaves this helper only, and the calling test
// goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void RendererProcessTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QProcessEnvironment RendererProcessTest::displayless()
{
    // No display and no platform chosen: the renderer has to pick one that needs no server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_RUNTIME_DIR goes too, because Wayland clients look for the server's socket in it.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

RendererProcessTest::Result RendererProcessTest::start(const QString &program,
                                                       const QStringList &arguments,
                                                       const QProcessEnvironment &environment,
                                                       const QByteArray &input)
{
    return corvane::test::runProcess(program, arguments, environment, m_dir->path(), input);
}

void RendererProcessTest::rendersWithoutADisplay()
{
    // The text goes through the whole program here, from the command line to the file, and has to
    // give the same bytes as the direct library call below.
    const Result r = render({"--template", "11", "--text", "ABCDE", "--output", "start.bmp"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    // QVERIFY on == and not QCOMPARE, so a mismatch does not fill the log with image bytes.
    QVERIFY(readAll(path(QStringLiteral("start.bmp"))) ==
            encodeImage(composeButtonImage(11, QStringLiteral("ABCDE")), ImageFormat::Bmp));
}

// The rows tell two kinds of failure apart: status 2 for a command line that cannot be accepted,
// status 1 for an acceptable one whose output cannot be written.
void RendererProcessTest::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorMentions");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QString();
    QTest::newRow("unknown option") << QStringList{"--size", "2"} << 2 << "size";
    QTest::newRow("bad index") << QStringList{"--template", "99", "--text", "A", "--output", "b"}
                               << 2 << "99";
    // The tab would be invisible in a message, so the character has to be named by its code point.
    QTest::newRow("tab in the text")
        << QStringList{"--template", "1", "--text", "A\tB", "--output", "b"} << 2 << "(U+0009)";
    QTest::newRow("missing folder")
        << QStringList{"--template", "1", "--text", "A", "--output", "none/b.bmp"} << 1
        << "none/b.bmp";
}

void RendererProcessTest::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, errorMentions);
    const Result r = render(arguments);
    QCOMPARE(r.status, status);
    // Errors are written exactly when the row expects a mention; a successful call stays silent.
    QCOMPARE(r.err.isEmpty(), errorMentions.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(errorMentions), r.err.constData());
    // A call that fails must not leave an output file or a hidden leftover.
    if (status != 0)
        QVERIFY(entries().isEmpty());
}

void RendererProcessTest::readsTheListFromAPipe()
{
    // A list line is template index, text and file name with tabs between them. The line with # is
    // a comment and produces no file.
    const Result r = render({"--batch", "-", "--output-dir", "."},
                            "# from a script\n0\tA\ta.bmp\n5\tABCDE\tb.bmp\n");
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    // Hidden files are listed too, so this also shows that the batch took its lock file away.
    QCOMPARE(entries(), QStringList({"a.bmp", "b.bmp"}));
    QVERIFY(readAll(path(QStringLiteral("b.bmp"))) ==
            encodeImage(composeButtonImage(5, QStringLiteral("ABCDE")), ImageFormat::Bmp));
}

void RendererProcessTest::failedWriteKeepsTheExistingFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("single") << QStringList{"--template", "3",        "--text",
                                           "ABC",        "--output", "keep.bmp"};
    QTest::newRow("batch") << QStringList{"--batch", "list.txt", "--output-dir", "."};
}

void RendererProcessTest::failedWriteKeepsTheExistingFile()
{
    QFETCH(QStringList, arguments);
    writeAll(path(QStringLiteral("keep.bmp")), "the previous button");
    writeAll(path(QStringLiteral("list.txt")), "3\tABC\tkeep.bmp\n");
    // A file size limit of 1 KiB makes the 4838-byte write fail part way, as a full disk
    // would; the signal is ignored so that write() reports the error.
    const QString script = QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"");
    // With sh -c, the first word after the script becomes $0 and the rest "$@", so the script runs
    // the renderer with the row's arguments. The size limit and the ignored signal both survive
    // exec.
    const Result r =
        start(QStringLiteral("/bin/sh"),
              QStringList{"-c", script, QStringLiteral(CORVANE_BUTTON_EXECUTABLE)} + arguments,
              displayless());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("keep.bmp"), r.err.constData());
    // The old content must be whole, so the new bytes cannot have been written into the file
    // itself.
    QCOMPARE(readAll(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    // The part that was written before the failure must be gone as well, along with the batch's
    // lock file.
    QCOMPARE(entries(), QStringList({"keep.bmp", "list.txt"}));
}

void RendererProcessTest::diskFillingUpIsNamedAsFull_data()
{
    QTest::addColumn<QString>("call"); // run in the full file system's folder
    QTest::addColumn<QByteArray>("err");
    // The rows expect different wording: a single button is reported with the program's own
    // phrase, a batch line with the system's, and the batch puts "./" of its output folder before
    // the name.
    QTest::newRow("single") << QStringLiteral("\"$0\" --template 1 --text A --output one.bmp")
                            << QByteArray("corvane-button: cannot write \"one.bmp\": no space "
                                          "left on the device\n");
    QTest::newRow("batch") << QStringLiteral("printf '1\\tA\\tone.bmp\\n' | \"$0\" --batch - "
                                             "--output-dir .")
                           << QByteArray("corvane-button: line 1: cannot write \"./one.bmp\": No "
                                         "space left on device\n"
                                         "corvane-button: 1 of 1 lines not written\n");
}

void RendererProcessTest::diskFillingUpIsNamedAsFull()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, err);
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    // Mounting needs root, and unshare keeps the mount out of sight of the rest of the system.
    if (::geteuid() != 0 || unshare.isEmpty())
        QSKIP("only root may mount a file system of the test's own (with unshare)");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("full")));
    // A 64 KiB file system, seen by this call alone, with one block left: the button's first
    // block is written, the next finds no room.
    const QString script = QStringLiteral("mount -t tmpfs -o size=65536 tmpfs full || exit 77\n"
                                          "printf 'the previous button' > full/one.bmp\n"
                                          "cat /dev/zero > full/filler 2>/dev/null\n"
                                          "truncate -s -4096 full/filler && cd full || exit 77\n"
                                          "%1\n"
                                          "status=$?\n"
                                          "ls -A >&2\n"
                                          "cat one.bmp >&2\n"
                                          "exit $status\n");
    // The mount exists in a namespace of its own and is gone when the shell ends. Cutting 4096
    // bytes off the filler frees one block: of the button's 4838 bytes the first 4096 fit and the
    // remaining 742 do not. $? is saved at once because ls and cat would overwrite it; in the
    // batch's pipeline it is the status of the last command, the renderer.
    const Result r = start(unshare,
                           {"--mount", "--propagation", "private", "/bin/sh", "-c",
                            script.arg(call), QStringLiteral(CORVANE_BUTTON_EXECUTABLE)},
                           displayless());
    // 77 comes from the script when the preparation failed. The renderer's own statuses in these
    // tests are 0, 1 and 2, so the two cannot be confused.
    if (r.status == 77)
        QSKIP("no tmpfs could be mounted here");
    QCOMPARE(r.status, 1);
    // What the call said, then what the full folder holds: the old file, as it was.
    QCOMPARE(r.err, err + "filler\none.bmp\nthe previous button");
}

void RendererProcessTest::unusablePathsSayWhy_data()
{
    QTest::addColumn<QString>("setup"); // run by sh in the test's folder first
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");
    const QStringList button{"--template", "1", "--text", "A"};
    // The system's own words, as cp gives them.
    const QByteArray loop = qt_error_string(ELOOP).toUtf8();
    // Resolving a link that points to itself never arrives anywhere, so the system gives up with
    // ELOOP. The two links of the next row lead to the same error by way of each other.
    QTest::newRow("link to itself")
        << "ln -s selfloop selfloop" << button + QStringList{"--output", "selfloop"}
        << "cannot write \"selfloop\": " + loop;
    QTest::newRow("two links") << "ln -s b a && ln -s a b" << button + QStringList{"--output", "a"}
                               << "cannot write \"a\": " + loop;
    QTest::newRow("--output-dir a loop")
        << "ln -s selfloop selfloop" << QStringList{"--batch", "-", "--output-dir", "selfloop"}
        << "output folder \"selfloop\" cannot be used: " + loop;
    // Past the system's limits every look at a path fails as if nothing were there.
    const auto cut = [](const QString &path) {
        // Builds the shortened form that messages use: the first 200 characters in quotes, then
        // the full length.
        return QStringLiteral("\"%1\" (cut to its first 200 of %2 characters)")
            .arg(path.left(200))
            .arg(path.size())
            .toUtf8();
    };
    // 600 times 7 characters and 5 more make 4205, beyond the 4096 bytes Linux allows for a path,
    // though no single part of it is long.
    const QString longPath = QStringLiteral("folder/").repeated(600) + QStringLiteral("b.bmp");
    const QByteArray tooLong = ": the path or a name in it is too long";
    // The setup "true" does nothing: the folder stays empty, and the length alone causes the
    // failure.
    QTest::newRow("--output too long") << "true" << button + QStringList{"--output", longPath}
                                       << "cannot write " + cut(longPath) + tooLong;
    // 252 and 4 make 256 characters, one more than the 255 that common Linux file systems allow
    // for a name.
    const QString longName = QString(252, u'n') + QStringLiteral(".bmp");
    QTest::newRow("--output name too long") << "true" << button + QStringList{"--output", longName}
                                            << "cannot write " + cut(longName) + tooLong;
    QTest::newRow("--output-dir too long")
        << "true" << QStringList{"--batch", "-", "--output-dir", longPath}
        << "output folder " + cut(longPath) + " cannot be used" + tooLong;
}

void RendererProcessTest::unusablePathsSayWhy()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);
    QCOMPARE(start(QStringLiteral("/bin/sh"), {"-c", setup}, displayless()).status, 0);
    // Links that cannot be resolved count as System entries for QDir and would be missing without
    // that flag.
    const QStringList before =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const Result r = render(arguments);
    QCOMPARE(r.status, 1);
    // The whole of standard error is compared, so a second message would fail the test too.
    QCOMPARE(r.err, "corvane-button: " + err + "\n");
    // Nothing replaced: links stay links.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             before);
    // The same names alone would not do: a regular file could have taken a link's place. In the
    // rows with long names the list is empty and the comparison above does the work.
    for (const QString &name : before)
        QVERIFY2(QFileInfo(path(name)).isSymLink(), qPrintable(name));
}

void RendererProcessTest::sameBytesOnAnXServer()
{
    // The editor runs on X; its text must come out as the display-less renderer draws it.
    const QString display = qEnvironmentVariable("CORVANE_TEST_DISPLAY");
    if (display.isEmpty())
        QSKIP("CORVANE_TEST_DISPLAY is not set (scripts/test.sh starts an X server)");
    // Starts from the environment without a display and adds back what the X server needs, so the
    // two runs differ in nothing but these variables.
    QProcessEnvironment onX = displayless();
    onX.insert(QStringLiteral("DISPLAY"), display);
    onX.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Texts that fit, and wide ones that the replacement face condenses.
    const QByteArray wide[] = {"WWWWW", "MMMMM", "WARP", "W"};
    // Two lines for each template: for 5 they are "5, AB5, b5" and, since 5 % 4 is 1, "5, MMMMM,
    // w5", with tabs in place of the commas.
    QByteArray list;
    for (int i = 0; i < kTemplateCount; ++i)
        list += QByteArray::number(i) + "\tAB" + QByteArray::number(i) + "\tb" +
                QByteArray::number(i) + "\n" + QByteArray::number(i) + "\t" + wide[i % 4] + "\tw" +
                QByteArray::number(i) + "\n";
    writeAll(path(QStringLiteral("list.txt")), list);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("x")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("offscreen")));
    const QString program = QStringLiteral(CORVANE_BUTTON_EXECUTABLE);
    // The same list goes through both platforms into a folder each, so files of equal name can be
    // compared.
    QCOMPARE(start(program, {"--batch", "list.txt", "--output-dir", "x"}, onX).status, 0);
    QCOMPARE(render({"--batch", "list.txt", "--output-dir", "offscreen"}).status, 0);
    for (int i = 0; i < kTemplateCount; ++i) {
        for (const QString &name : {QStringLiteral("/b%1").arg(i), QStringLiteral("/w%1").arg(i)}) {
            const QByteArray onScreen = readAll(path(QStringLiteral("x") + name));
            // Checked before the comparison, because two files that are both missing or cut short
            // could otherwise pass as equal.
            QCOMPARE(onScreen.size(), 4838);
            QVERIFY2(onScreen == readAll(path(QStringLiteral("offscreen") + name)),
                     qPrintable(name));
        }
    }
}

void RendererProcessTest::speaksOnlyInItsOwnWords_data()
{
    QTest::addColumn<QString>("script"); // run by /bin/sh with the renderer as $0
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // empty when nothing is to be said
    // Five code points in 15 bytes of UTF-8. The rows using it expect silence, so a warning
    // printed by a library while drawing this script would fail them.
    const QString text =
        QString::fromUtf8("\xe0\xae\xa4\xe0\xae\xae\xe0\xae\xbf\xe0\xae\xb4\xe0\xaf\x8d");
    QTest::newRow("tamil text")
        << QStringLiteral("exec \"$0\" --template 1 --text %1 --output t.bmp").arg(text)
        << QByteArray() << 0 << QString();
    QTest::newRow("tamil in a batch") << QStringLiteral("exec \"$0\" --batch list --output-dir .")
                                      << ("1\t" + text.toUtf8() + "\tt.bmp\n") << 0 << QString();
    // An empty name is refused as a wrong command line, status 2, and not tried as a file.
    QTest::newRow("empty list name") << QStringLiteral("exec \"$0\" --batch '' --output-dir .")
                                     << QByteArray() << 2 << "the list file name is empty";
    // <&- closes descriptor 0 before the program starts, which is not the same as an empty input.
    QTest::newRow("standard input closed")
        << QStringLiteral("exec \"$0\" --batch - --output-dir . <&-") << QByteArray() << 2
        << "standard input is closed";
    // This input has neither an end nor a line break, so the program has to stop reading by itself
    // instead of collecting the first line for ever.
    QTest::newRow("endless zeros") << QStringLiteral("exec \"$0\" --batch /dev/zero --output-dir .")
                                   << QByteArray() << 1 << "line 1: the list is not UTF-8 text";
    // A byte order mark and the six characters of one line: 2 + 12 = 14 bytes. The length is given
    // because the text holds zero bytes, and the literal is split because "\xfe4" would be read as
    // one escape. The line asks for template 4, text "A", file "b".
    QTest::newRow("utf-16 list") << QStringLiteral("exec \"$0\" --batch list --output-dir .")
                                 << QByteArray("\xff\xfe"
                                               "4\0\t\0A\0\t\0b\0\n\0",
                                               14)
                                 << 0 << QString();
}

void RendererProcessTest::speaksOnlyInItsOwnWords()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, list);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Written for each row; scripts that do not name the file simply ignore it.
    writeAll(path(QStringLiteral("list")), list);
    const Result r =
        start(QStringLiteral("/bin/sh"), {"-c", script, QStringLiteral(CORVANE_BUTTON_EXECUTABLE)},
              displayless());
    QCOMPARE(r.status, status);
    QVERIFY(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(message), qPrintable(err));
    // Silence is checked in both directions: no expected message means no output at all, and an
    // expected one means there is some.
    QCOMPARE(err.isEmpty(), message.isEmpty());
    // Whatever a library prints on its own would lack these beginnings, so each line shows that it
    // comes from the program.
    for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QStringLiteral("corvane-button: ")) ||
                     line.startsWith(QStringLiteral("Try 'corvane-button")),
                 qPrintable(err));
}

// For each of these the default action ends the process, so a program that did nothing about them
// would stop without a word and might leave temporary and lock files.
void RendererProcessTest::stopSignalsLeaveWholeFilesOnly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGPIPE") << SIGPIPE;
    QTest::newRow("SIGQUIT") << SIGQUIT;
    QTest::newRow("SIGUSR1") << SIGUSR1;
    QTest::newRow("SIGALRM") << SIGALRM;
}

void RendererProcessTest::stopSignalsLeaveWholeFilesOnly()
{
    QFETCH(int, signal);
    // QProcess is used directly: the list must stay open and the signal has to arrive while the
    // batch is at work, which a call that waits for the end cannot offer.
    QProcess process;
    process.setProcessEnvironment(displayless());
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(CORVANE_BUTTON_EXECUTABLE), {"--batch", "-", "--output-dir", "."});
    QVERIFY(process.waitForStarted());
    // List lines for the numbers from `from` up to but not including `to`. Number 1234 gives the
    // text "B234" and the file "b1234"; the template index wraps round at kTemplateCount.
    const auto lines = [](int from, int to) {
        QByteArray list;
        for (int i = from; i < to; ++i)
            list += QByteArray::number(i % kTemplateCount) + "\tB" + QByteArray::number(i % 1000) +
                    "\tb" + QByteArray::number(i) + "\n";
        return list;
    };
    // The buttons so far: while the batch runs, its lock file is there too.
    const auto buttons = [&] {
        return QDir(m_dir->path()).entryList(QDir::Files, QDir::Name).size();
    };
    // Lines are written as they come, while the list stays open.
    process.write(lines(0, 3));
    // Standard input is still open here, so a program that read the whole list before writing
    // would never get to three files.
    QTRY_COMPARE_WITH_TIMEOUT(buttons(), 3, 30000);
    // Then a large batch, stopped part way.
    process.write(lines(3, 30000));
    // Waiting runs the event loop, which is what passes the queued list on to the process. 200 out
    // of 30000 files means that the batch is well under way but far from done.
    QTRY_VERIFY_WITH_TIMEOUT(buttons() > 200, 30000);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(30000));
    // Ended by the signal itself, so that a shell sees 128 + signal.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);
    QVERIFY2(process.readAllStandardError().contains("stopped by signal"), "no word of the stop");

    const QStringList written = entries();
    for (const QString &name : written) {
        // Names beginning with a dot are the lock file and temporaries; neither may outlive the
        // stop.
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        // A full button as BMP has 4838 bytes, so a smaller file would be a half-written one.
        QCOMPARE(QFileInfo(path(name)).size(), 4838);
    }
    // Files are numbered from 0 in the order of the list: if 250 were written, "b249" has to be
    // among them, and it must show the text "B249".
    const int last = written.size() - 1;
    const QString lastName = QStringLiteral("b%1").arg(last);
    QVERIFY2(written.contains(lastName), "the files written are not the list's first ones");
    QVERIFY(readAll(path(lastName)) ==
            encodeImage(
                composeButtonImage(last % kTemplateCount, QStringLiteral("B%1").arg(last % 1000)),
                ImageFormat::Bmp));
}

void RendererProcessTest::keepsWhatTheUserMayNotChange_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("replaced");
    // Two ways of calling and three modes give six rows. Only the file its owner may not write is
    // kept.
    for (const bool batch : {false, true}) {
        const char *way = batch ? "batch" : "single";
        QTest::addRow("%s, write-protected", way) << batch << 0444 << false;
        QTest::addRow("%s, private", way) << batch << 0600 << true;
        QTest::addRow("%s, shared with the group", way) << batch << 0664 << true;
    }
}

void RendererProcessTest::keepsWhatTheUserMayNotChange()
{
    QFETCH(bool, batch);
    QFETCH(int, mode);
    QFETCH(bool, replaced);
    // As an ordinary user: root may write any file.
    QStringList command;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv to become an ordinary user");
        // Gives up root for user and group 65534 and drops the supplementary groups, which could
        // still grant access.
        command = QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
        // The folder has to belong to that user, otherwise creating files in it would fail and
        // hide what is tested here. With the folder writable the system would allow a rename over
        // a read-only file, so the refusal has to come from the renderer.
        QCOMPARE(::chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534), 0);
    }
    const QString target = path(QStringLiteral("keep.bmp"));
    writeAll(target, "the user's own file");
    writeAll(path(QStringLiteral("list")), "3\tABC\tkeep.bmp\n");
    if (::geteuid() == 0) {
        for (const char *name : {"keep.bmp", "list"})
            QCOMPARE(
                ::chown(QFile::encodeName(path(QLatin1String(name))).constData(), 65534, 65534), 0);
    }
    // Done last, since a file with mode 0444 could not be opened for writing by an ordinary user
    // in writeAll().
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
    command += QStringLiteral(CORVANE_BUTTON_EXECUTABLE);
    command += batch ? QStringList{"--batch", "list", "--output-dir", "."}
                     : QStringList{"--template", "3", "--text", "ABC", "--output", "keep.bmp"};
    // takeFirst() leaves just the arguments in `command`. start() takes the list by reference, so
    // it sees the shortened list whichever argument is evaluated first.
    const Result r = start(command.takeFirst(), command, displayless());

    QCOMPARE(r.status, replaced ? 0 : 1);
    QVERIFY2(replaced || r.err.contains("keep.bmp"), r.err.constData());
    // The old text is still there exactly when the file was not to be replaced.
    QCOMPARE(readAll(target) == "the user's own file", !replaced);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // Also checked after a replacement: the new file takes over the old one's mode instead of one
    // given by the umask.
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(entries(), QStringList({"keep.bmp", "list"}));
}

void RendererProcessTest::replacedFileKeepsItsOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    const QString target = path(QStringLiteral("theirs.bmp"));
    writeAll(target, "someone else's button");
    QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // Run by root, so a new file would belong to root; owner, group and mode have to be carried
    // over from the file it replaces.
    const Result r = render({"--batch", "-", "--output-dir", "."}, "3\tABC\ttheirs.bmp\n");
    QCOMPARE(r.status, 0);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(65534));
    QCOMPARE(info.st_gid, gid_t(65534));
    QCOMPARE(int(info.st_mode & 07777), 0640);
    // The size shows that the button really was written and the old file was not just left alone.
    QCOMPARE(info.st_size, 4838);
}

void RendererProcessTest::leftoversOfAKilledRunGoNotThoseOfALiveOne_data()
{
    QTest::addColumn<bool>(
        "otherNamespace"); // the cleaning run in a process-id namespace of its own
    QTest::newRow("same process-id namespace") << false;
    QTest::newRow("another process-id namespace") << true;
}

void RendererProcessTest::leftoversOfAKilledRunGoNotThoseOfALiveOne()
{
    QFETCH(bool, otherNamespace);
    QStringList command;
    if (otherNamespace) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (::geteuid() != 0 || unshare.isEmpty())
            QSKIP("only root may make a process-id namespace (with unshare)");
        // In a process-id namespace of its own the cleaning run cannot see the two batches as
        // processes, so looking up process ids would take the live one for dead. --kill-child ends
        // the child if unshare itself is killed.
        command = QStringList{unshare, "--pid", "--fork", "--kill-child"};
    }
    // The runs that hold the folder, by the key of each one's lock file.
    const auto lockKeys = [&] { return test::batchLockKeys(entries()); };
    // Two batches waiting for more of their lists; one is then killed outright.
    QProcess live, killed;
    const auto endBoth = qScopeGuard([&] {
        live.kill();
        live.waitForFinished();
    });
    QString liveKey, killedKey;
    // Started one after the other: the first lock file gives the live run's key, and once there
    // are two, the key that is not the live one belongs to the run to be killed. Neither has been
    // sent a line yet, so the lock file is there before the first button.
    for (QProcess *batch : {&live, &killed}) {
        batch->setProcessEnvironment(displayless());
        batch->setWorkingDirectory(m_dir->path());
        batch->start(QStringLiteral(CORVANE_BUTTON_EXECUTABLE),
                     {"--batch", "-", "--output-dir", "."});
        QVERIFY(batch->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(lockKeys().size(), batch == &live ? 1 : 2, 30000);
        QStringList keys = lockKeys();
        keys.removeOne(liveKey);
        (batch == &live ? liveKey : killedKey) = keys.constFirst();
    }
    // SIGKILL cannot be caught, so the run has no chance to tidy up and its lock file stays
    // behind.
    QCOMPARE(::kill(pid_t(killed.processId()), SIGKILL), 0);
    QVERIFY(killed.waitForFinished(30000));
    // What each would leave while writing a button.
    const auto temporary = [](const QString &key) {
        // The count 5 is made up; the name only has to have the form of a temporary belonging to
        // that key.
        return QStringLiteral(".corvane-button-%1-5.tmp").arg(key);
    };
    for (const QString &key : {liveKey, killedKey})
        writeAll(path(temporary(key)), "half a button");

    // With the namespace wanted, unshare is already at the front of the list and the renderer
    // follows as its arguments; otherwise the renderer itself comes first.
    command += QStringList{CORVANE_BUTTON_EXECUTABLE, "--batch", "-", "--output-dir", "."};
    const Result r = start(command.takeFirst(), command, displayless(), "1\tA\tb.bmp\n");
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    // The live run keeps its lock file and its temporary, the killed run loses both, and the
    // cleaning run has removed its own lock file on leaving.
    QStringList expected{QStringLiteral(".corvane-button-%1.lock").arg(liveKey), temporary(liveKey),
                         "b.bmp"};
    expected.sort();
    QCOMPARE(entries(), expected);

    // Closing the channel is the end of the list for the waiting batch, which then finishes
    // normally.
    live.closeWriteChannel();
    QVERIFY(live.waitForFinished(30000));
    QCOMPARE(live.exitCode(), 0);
    // On its way out the run removes its lock file. The temporary was planted by this test, not
    // written by the run, and stays.
    QCOMPARE(entries(), QStringList({temporary(liveKey), "b.bmp"}));
}

void RendererProcessTest::drawsAnInstalledLcars()
{
    // The renderer's own start of fontconfig must still honour FONTCONFIG_FILE and what the
    // configuration does while scanning, as Qt's platforms do.
    QTemporaryDir fonts;
    QVERIFY(fonts.isValid());
    const QString config = corvane::test::writeLcarsFontConfig(fonts.path());
    QVERIFY(!config.isEmpty());
    QProcessEnvironment withLcars = displayless();
    withLcars.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    // The same configuration, but with the platform named outright, as a reference for the run in
    // which the renderer has to choose.
    QProcessEnvironment offscreen = withLcars;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString program = QStringLiteral(CORVANE_BUTTON_EXECUTABLE);
    const QStringList button{"--template", "0", "--text", "ABCDE", "--output"};
    QCOMPARE(start(program, button + QStringList{"lcars.bmp"}, withLcars).status, 0);
    QCOMPARE(start(program, button + QStringList{"offscreen.bmp"}, offscreen).status, 0);
    QCOMPARE(render(button + QStringList{"replacement.bmp"}).status, 0);
    const QByteArray lcars = readAll(path(QStringLiteral("lcars.bmp")));
    // Makes sure a real image is compared below and not two missing files.
    QCOMPARE(lcars.size(), 4838);
    QVERIFY(lcars == readAll(path(QStringLiteral("offscreen.bmp"))));
    // A different picture from the run without this configuration shows that the installed face
    // was really used; otherwise both of the others could have fallen back to the replacement.
    QVERIFY(lcars != readAll(path(QStringLiteral("replacement.bmp"))));
}

void RendererProcessTest::loadsNoPlugin()
{
    // Each plugin costs every start, and the renderer needs none (BMP and PNG are part of Qt
    // Gui). The dynamic linker reports what it loads, whatever the program does with Qt's
    // own messages.
    QProcessEnvironment environment = displayless();
    // With LD_DEBUG=files the glibc linker writes a line to standard error for each file it
    // handles, so the renderer's usual silence cannot be expected here.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const Result r =
        start(QStringLiteral(CORVANE_BUTTON_EXECUTABLE),
              {"--template", "11", "--text", "ABCDE", "--output", "b.bmp"}, environment);
    QCOMPARE(r.status, 0);
    // Without this a linker that reports nothing would let the loop below pass without checking
    // anything.
    QVERIFY2(r.err.contains("file="), "no report from the dynamic linker");
    // The linker uses these words for what is opened at run time, as plugins are; libraries the
    // program is linked with are reported as needed.
    for (const QByteArray &line : r.err.split('\n'))
        QVERIFY2(!line.contains("dynamically loaded"), line.constData());
}

namespace {

// `command` run by sh in `folder` with the renderer as "$0": for what QProcess cannot give a
// program, such as a closed standard output or bytes that are not UTF-8.
corvane::test::ProcessResult shell(const QString &command, const QProcessEnvironment &environment,
                                   const QString &folder)
{
    // sh -c takes the word after the command as $0, so `command` can call the renderer without
    // having to quote its path.
    return corvane::test::runProcess(QStringLiteral("/bin/sh"),
                                     {"-c", command, QStringLiteral(CORVANE_BUTTON_EXECUTABLE)},
                                     environment, folder);
}

} // namespace

void RendererProcessTest::aListFifoWithoutWriterStops()
{
    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("list")));
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here:
    // the batch hangs in opening its list.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QProcess process;
    process.setProcessEnvironment(displayless());
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(CORVANE_BUTTON_EXECUTABLE),
                  {"--batch", "list", "--output-dir", "."});
    QVERIFY(process.waitForStarted());
    // Long enough to be waiting for a writer; a signal before that would end it all the same.
    QTest::qWait(1000);
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    // The outcome is kept before the process is killed, because after that it would have ended in
    // either case and the check below would prove nothing.
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    QVERIFY2(ended, "SIGTERM did not end a batch waiting for its list's writer");
    // The signal itself must have ended the process, as a shell or a calling script expects.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGTERM);
}

void RendererProcessTest::writesToStandardOutput()
{
    const Result r = render({"--template", "4", "--text", "OK", "--output", "-"});
    QCOMPARE(r.status, 0);
    // The entire standard output is compared, so one extra byte, such as a line break or a
    // message, would spoil the image and fail the test.
    QVERIFY(r.out == encodeImage(composeButtonImage(4, QStringLiteral("OK")), ImageFormat::Bmp));
    // "-" stands for the stream; no file of that name may appear.
    QCOMPARE(entries(), QStringList());
    const Result png =
        render({"--template", "4", "--text", "OK", "--output", "-", "--format", "png"});
    QVERIFY(png.out.startsWith("\x89PNG"));
}

void RendererProcessTest::pngFromTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("png");
    // The first rows vary the letter case of the extension, later ones check that it has to be at
    // the very end of the name and that --format takes precedence over it.
    QTest::newRow(".png") << "b.png" << QStringList() << true;
    QTest::newRow(".PNG") << "b.PNG" << QStringList() << true;
    QTest::newRow(".Png, scaled") << "b.Png" << QStringList{"--scale", "2"} << true;
    // A list's names may differ in format: there --transparent needs --format png.
    QTest::newRow(".Png, transparent") << "b.Png" << QStringList{"--transparent"} << true;
    QTest::newRow(".bmp") << "b.bmp" << QStringList() << false;
    // The name is "png" without a dot, so there is no extension and the default, BMP, applies.
    QTest::newRow("no extension") << "png" << QStringList() << false;
    QTest::newRow("more after .png") << "b.png.bak" << QStringList() << false;
    QTest::newRow("--format bmp wins") << "b.png" << QStringList{"--format", "bmp"} << false;
    QTest::newRow("--format png wins") << "b.bmp" << QStringList{"--format", "png"} << true;
    QTest::newRow("--format png, transparent")
        << "b.png" << QStringList{"--format", "png", "--transparent"} << true;
}

void RendererProcessTest::pngFromTheName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(bool, png);
    // The same button in the format asked for by --format, which no name overrides.
    QStringList reference = options;
    // Removes the option and its value: "--format png --transparent" becomes "--transparent", and
    // the line after adds the expected format again, so the option is given once.
    if (const qsizetype format = reference.indexOf(QStringLiteral("--format")); format >= 0)
        reference.remove(format, 2);
    reference << "--format" << (png ? "png" : "bmp");
    const QStringList button{"--template", "4", "--text", "OK"};
    // The reference's own name has no extension, so its format comes from --format alone.
    QCOMPARE(render(button + reference + QStringList{"--output", "reference"}).status, 0);
    const QByteArray expected = readAll(path(QStringLiteral("reference")));
    // Guards the reference itself: it must begin with the eight bytes of the PNG signature or with
    // a bitmap's "BM".
    QVERIFY(expected.startsWith(png ? "\x89PNG\r\n\x1a\n" : "BM"));

    // A single button and a list's line, named alike.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("batch")));
    const Result single = render(button + options + QStringList{"--output", name});
    QCOMPARE(single.status, 0);
    QVERIFY(readAll(path(name)) == expected);
    const Result batch = render(QStringList{"--batch", "-", "--output-dir", "batch"} + options,
                                "4\tOK\t" + name.toUtf8() + "\n3\tOK\tother.bmp\n");
    const bool formatGiven = options.contains(QStringLiteral("--format"));
    // A single button named .png may be transparent without --format, but a batch is refused
    // before its first line, because other names in the list could ask for BMP, which other.bmp
    // does here.
    if (options.contains(QStringLiteral("--transparent")) && !formatGiven) {
        QCOMPARE(batch.status, 2);
        QVERIFY2(batch.err.startsWith("corvane-button: --transparent needs --format png"),
                 batch.err.constData());
        // Refused as a whole: not even the line whose name would have allowed it is written.
        QCOMPARE(QDir(path(QStringLiteral("batch")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QCOMPARE(batch.status, 0);
    QCOMPARE(batch.err, QByteArray());
    QVERIFY(readAll(path(QStringLiteral("batch/") + name)) == expected);
    // Each line's own name decides: the next is a bitmap unless --format says otherwise.
    QVERIFY(readAll(path(QStringLiteral("batch/other.bmp")))
                .startsWith(formatGiven && png ? "\x89PNG\r\n\x1a\n" : "BM"));
}

void RendererProcessTest::lostOutputIsAnError_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QByteArray>("reason");
    // Four calls with two kinds of lost output make eight rows. Even --help and --version have to
    // notice that their text did not arrive.
    for (const char *arguments :
         {"--help", "--version", "--list-templates", "--template 1 --text A --output -"}) {
        // Writes to /dev/full fail as on a full disk. Buffered output may not meet the error until
        // it is flushed, so the program has to check that as well.
        QTest::addRow("%s, full disk", arguments)
            << QString::fromLatin1(arguments) << QStringLiteral(">/dev/full")
            << QByteArray("No space left on device");
        // >&- closes descriptor 1 before the program starts, so there is nothing to write to.
        QTest::addRow("%s, closed", arguments)
            << QString::fromLatin1(arguments) << QStringLiteral(">&-")
            << QByteArray("standard output");
    }
}

void RendererProcessTest::lostOutputIsAnError()
{
    QFETCH(QString, arguments);
    QFETCH(QString, redirection);
    QFETCH(QByteArray, reason);
    const Result r = shell(QStringLiteral("\"$0\" %1 %2").arg(arguments, redirection),
                           displayless(), m_dir->path());
    // Losing the output counts as a failed write and not as a wrong command line, hence 1 and not
    // 2.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("corvane-button: cannot write"), r.err.constData());
    QVERIFY2(r.err.contains(reason), r.err.constData());
    QCOMPARE(entries(), QStringList());
}

void RendererProcessTest::namesThatAreNotUtf8AreRefused_data()
{
    QTest::addColumn<QString>("setup"); // $bad is a name holding the byte 0xE9
    QTest::addColumn<QString>("arguments");
    QTest::newRow("--output") << QString()
                              << QStringLiteral("--template 1 --text A --output \"$bad\"");
    // The folder, and in the next two rows the file, does exist under the odd name, so the refusal
    // must come from the name and not from something being missing.
    QTest::newRow("--output-dir") << QStringLiteral("mkdir \"$bad\"")
                                  << QStringLiteral("--batch list --output-dir \"$bad\"");
    QTest::newRow("--batch") << QStringLiteral("cp list \"$bad\"")
                             << QStringLiteral("--batch \"$bad\" --output-dir .");
    QTest::newRow("--font") << QStringLiteral("cp list \"$bad\"")
                            << QStringLiteral(
                                   "--template 1 --text A --output b.bmp --font \"$bad\"");
}

void RendererProcessTest::namesThatAreNotUtf8AreRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, arguments);
    // "listed" is the name a batch would write; its absence afterwards shows that no line was
    // carried out.
    writeAll(path(QStringLiteral("list")), "1\tA\tlisted\n");
    // Qt would make U+FFFD of the byte: a file of that name would be another than named.
    const Result r = shell(QStringLiteral("bad=$(printf 'caf\\351'); %1\n\"$0\" %2")
                               .arg(setup.isEmpty() ? QStringLiteral(":") : setup, arguments),
                           displayless(), m_dir->path());
    // printf's octal 351 is the byte 0xE9, which cannot end a UTF-8 text. A shell has to build the
    // name because QProcess encodes its arguments itself, and ":" is the shell's command for doing
    // nothing, used where a row has no setup.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("is not UTF-8"), r.err.constData());
    const QStringList after =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The name with the replacement character is what a program would create if it passed the
    // decoded text on.
    QVERIFY(!after.contains(QStringLiteral("caf\uFFFD")));
    QVERIFY(!after.contains(QStringLiteral("listed")));
    QVERIFY(!after.contains(QStringLiteral("b.bmp")));
}

void RendererProcessTest::longNamesAreCutInMessages_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("list");
    // Too long for a file name, so the write fails and the message has to quote the name. The
    // other rows stay below the 128 KiB Linux allows for a single argument; a longer one would
    // keep the program from starting at all.
    const QString longName(4000, u'n');
    QTest::newRow("a list's NAME") << QStringList{"--batch", "-", "--output-dir", "."}
                                   << ("1\tA\t" + longName.toUtf8() + "\n");
    QTest::newRow("an output path")
        << QStringList{"--template", "1", "--text", "A", "--output", QString(120000, u'd') + "/b"}
        << QByteArray();
    QTest::newRow("a font path") << QStringList{"--template", "1", "--text", "A",
                                                "--output",   "b", "--font", QString(120000, u'f')}
                                 << QByteArray();
    QTest::newRow("an unknown option") << QStringList{"--" + QString(100000, u'o')} << QByteArray();
}

void RendererProcessTest::longNamesAreCutInMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, list);
    const Result r = render(arguments, list);
    // Both are right here: the rows include wrong command lines as well as output that cannot be
    // written.
    QVERIFY(r.status == 1 || r.status == 2);
    // The limit leaves room for the 200 quoted characters and the words around them, but not for a
    // name printed in full.
    for (const QByteArray &line : r.err.split('\n'))
        QVERIFY2(line.size() < 400, line.left(400).constData());
    QVERIFY2(r.err.contains("(cut to its first"), r.err.left(400).constData());
}

void RendererProcessTest::fontFileIsWhatIsDrawn()
{
    // An installed face with the file's own family and style names, but other glyphs.
    const QString fonts = path(QStringLiteral("fonts"));
    QVERIFY(QDir().mkpath(fonts));
    const QString installed = QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf");
    if (!QFile::exists(installed))
        QSKIP("IPA P Gothic is not installed");
    QVERIFY(QFile::copy(installed, fonts + QStringLiteral("/impostor.ttf")));
    // The rule applies while fontconfig scans the folder: the copied IPA font is listed as "Bebas
    // Neue" Regular. A renderer that loaded the file and then asked for its family by name could
    // get this one instead.
    writeAll(fonts + QStringLiteral("/fonts.conf"), QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%1</dir>
  <cachedir>%1/cache</cachedir>
  <match target="scan">
    <edit name="family" mode="assign" binding="same"><string>Bebas Neue</string></edit>
    <edit name="style" mode="assign" binding="same"><string>Regular</string></edit>
  </match>
</fontconfig>
)")
                                                        .arg(fonts)
                                                        .toUtf8());
    // Names no font folder, so nothing installed can take part: the reference for the other two
    // runs.
    writeAll(path(QStringLiteral("empty.conf")), "<?xml version=\"1.0\"?>\n<fontconfig/>\n");
    const QString font = path(QStringLiteral("bebas.otf"));
    // The font is a Qt resource of the test program; the renderer is another process and needs it
    // as a file on disk.
    QVERIFY(QFile::copy(QStringLiteral(":/corvane/fonts/BebasNeue-Regular.otf"), font));

    // The system's own configuration too, whose fonts would stand in for the characters the
    // file lacks ("あ").
    QByteArrayList drawn;
    // No fonts, the impostor, and with the empty string no FONTCONFIG_FILE set by this test. The
    // picture must not depend on which of them is in force.
    for (const QString &configuration :
         {path(QStringLiteral("empty.conf")), fonts + QStringLiteral("/fonts.conf"), QString()}) {
        QProcessEnvironment environment = displayless();
        if (!configuration.isEmpty())
            environment.insert(QStringLiteral("FONTCONFIG_FILE"), configuration);
        const Result r = start(
            QStringLiteral(CORVANE_BUTTON_EXECUTABLE),
            {"--template", "2", "--text", QStringLiteral("WAKあ"), "--font", font, "--output", "-"},
            environment);
        QCOMPARE(r.status, 0);
        drawn << r.out;
    }
    // Without this three empty outputs would count as equal.
    QVERIFY(!drawn[0].isEmpty());
    // The impostor has other glyphs, so drawing with it would show here.
    QVERIFY(drawn[1] == drawn[0]);
    // A character the file lacks must not be borrowed from an installed font, or the picture would
    // vary from machine to machine.
    QVERIFY(drawn[2] == drawn[0]);
}

void RendererProcessTest::fontFileLackingCharactersIsTold()
{
    const QString font = path(QStringLiteral("bebas.otf"));
    QVERIFY(QFile::copy(QStringLiteral(":/corvane/fonts/BebasNeue-Regular.otf"), font));
    const Result single = render({"--template", "2", "--text", QStringLiteral("Aあい"), "--font",
                                  font, "--output", "b.bmp"});
    // Missing characters are a warning: the button is still drawn and the status stays 0.
    QCOMPARE(single.status, 0);
    // Both missing characters are named; "A", which the font has, is not part of the message.
    QVERIFY2(single.err.contains("has no characters \"あ\" or \"い\""), single.err.constData());
    const Result batch = render({"--batch", "-", "--output-dir", ".", "--font", font},
                                QStringLiteral("1\tAB\tc.bmp\n1\tAあ\td.bmp\n").toUtf8());
    QCOMPARE(batch.status, 0);
    QVERIFY2(batch.err.contains("line 2: --font"), batch.err.constData());
    QVERIFY2(!batch.err.contains("line 1:"), batch.err.constData());
}

void RendererProcessTest::hugeFontFileIsRefused()
{
    // Sparse: a font's header and 300 MB of nothing.
    QFile huge(path(QStringLiteral("huge.otf")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QCOMPARE(huge.write("OTTO"), 4);
    // Extending the file writes no data, so the test needs hardly any disk space. 300 MiB is well
    // above the limit of 256, and the valid first four bytes rule out a refusal for not looking
    // like a font.
    QVERIFY(huge.resize(300LL * 1024 * 1024));
    // Closed before the renderer starts, so that the bytes written are on file and not in this
    // process's buffer.
    huge.close();
    const Result r =
        render({"--template", "1", "--text", "A", "--font", huge.fileName(), "--output", "b.bmp"});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("larger than 256 MB"), r.err.constData());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("b.bmp"))));
}

// The expected images are drawn in this process, and Qt needs a GUI application for text.
// QTEST_MAIN sets one up when the test is built with Qt Gui.
QTEST_MAIN(RendererProcessTest)
#include "tst_renderer_process.moc"
