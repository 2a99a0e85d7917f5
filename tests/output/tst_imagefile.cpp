/*
 * Runs replaceImageFile and replaceFile against real targets (plain files, folders, symbolic
 * links, pipes, device nodes and small mounted file systems) and checks what is left on disk
 * afterwards. Rows start in a fresh temporary folder, so entries() can be compared with an exact
 * list of names, and a stray temporary file fails the test. initTestCase decides once whether
 * mounting is possible; tests that lack the rights for mounts, device nodes or foreign owners skip
 * themselves. Where success and failure share a table, the expected result is an int, with -1 for
 * "written".
 */
#include "composer.h"
#include "imagefile.h"
#include "scaledimage.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace corvane;

namespace {

// The problem's number, or -1 when the file was written.
int problemOf(const std::optional<WriteFailure> &failure)
{
    return failure ? int(failure->problem) : -1;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot it is named after, and init() runs again before each row, so rows share no files.
class ImageFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formatNames_data();
    void formatNames();
    void writesTheFormatWhateverTheName_data();
    void writesTheFormatWhateverTheName();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void fullDiskKeepsTheOldFile();
    void linkLoopsAreRefused_data();
    void linkLoopsAreRefused();
    void pipesAndDevicesAreWrittenIntoNotReplaced_data();
    void pipesAndDevicesAreWrittenIntoNotReplaced();
    void pipeReadLateGetsAllOfALargeButton();
    void replacedFileKeepsOwnerAndMode_data();
    void replacedFileKeepsOwnerAndMode();
    void fullAndReadOnlyFileSystemsAreNamed_data();
    void fullAndReadOnlyFileSystemsAreNamed();

private:
    // A small file system of the test's own, seen by this thread only, or false.
    bool mountPrivateFileSystem(const QString &folder, qint64 bytes);

    QString path(const QString &name) const { return m_dir->filePath(name); }
    static QByteArray read(const QString &file);
    static void write(const QString &file, const QByteArray &bytes);
    QStringList entries() const;

    // Assigning a new folder in init() destroys the previous QTemporaryDir, which deletes its
    // folder with all contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Set once in initTestCase. While it is false, mountPrivateFileSystem refuses, so nothing is
    // mounted where the rest of the machine would see it.
    bool m_ownMountNamespace = false;
    const QImage m_image = composeButtonImage(8, QStringLiteral("OK"));
};

// Gives an empty array for a file that cannot be opened, so a missing and an empty file look
// alike; comparing with expected bytes catches both.
QByteArray ImageFileTest::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper alone: after a failed open the test counts as failed, but its
// caller runs on. The bytes are flushed and the file closed when f goes out of scope.
void ImageFileTest::write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// QDir::System is needed to list pipes, device nodes and links that lead nowhere, and QDir::Hidden
// to catch temporary files whose names start with a dot. QDir sorts by name by default, so
// expected lists must be written in that order.
QStringList ImageFileTest::entries() const
{
    return QDir(m_dir->path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// unshare alone is not enough: mounts in a copied tree that is shared would still spread to the
// original, so the whole tree is then made private. The order matters, since without a successful
// unshare the second call would change the machine's own mount tree.
void ImageFileTest::initTestCase()
{
    // A mount namespace of the test's own, so that its file systems vanish with it; only
    // where the test may mount (as root).
    m_ownMountNamespace = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool ImageFileTest::mountPrivateFileSystem(const QString &folder, qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return m_ownMountNamespace && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                          MS_NOSUID, options.constData()) == 0;
}

void ImageFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void ImageFileTest::formatNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format"); // -1: not a format
    QTest::newRow("bmp") << QStringLiteral("bmp") << int(ImageFormat::Bmp);
    QTest::newRow("BMP") << QStringLiteral("BMP") << int(ImageFormat::Bmp);
    QTest::newRow("png") << QStringLiteral("png") << int(ImageFormat::Png);
    QTest::newRow("Png") << QStringLiteral("Png") << int(ImageFormat::Png);
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("jpg") << QStringLiteral("jpg") << -1;
    QTest::newRow("leading blank") << QStringLiteral(" bmp") << -1;
    QTest::newRow("trailing blank") << QStringLiteral("png ") << -1;
    QTest::newRow("with dot") << QStringLiteral(".png") << -1;
    QTest::newRow("prefix") << QStringLiteral("bm") << -1;
}

// A name that parses must also come back in lower case: "Png" gives ImageFormat::Png, whose name
// must be "png". Case is ignored, but blanks and dots are not trimmed away.
void ImageFileTest::formatNames()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const std::optional<ImageFormat> parsed = imageFormatFromName(name);
    QCOMPARE(parsed ? int(*parsed) : -1, format);
    if (parsed)
        QCOMPARE(QString(imageFormatName(*parsed)), name.toLower());
}

void ImageFileTest::writesTheFormatWhateverTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("signature");
    const QByteArray bmp("BM");
    const QByteArray png("\x89PNG\r\n\x1a\n");
    QTest::newRow("bmp") << QStringLiteral("button.bmp") << ImageFormat::Bmp << false << bmp;
    QTest::newRow("no extension") << QStringLiteral("button") << ImageFormat::Bmp << false << bmp;
    QTest::newRow("other extension")
        << QStringLiteral("button.png") << ImageFormat::Bmp << false << bmp;
    // 251 + 4 = 255 bytes, the longest single name common Linux file systems take. A temporary
    // file named by adding to the target's name would not fit here.
    QTest::newRow("longest name") << QString(251, u'n') + QStringLiteral(".bmp") << ImageFormat::Bmp
                                  << false << bmp;
    QTest::newRow("japanese name")
        << QStringLiteral("ボタン.BMP") << ImageFormat::Bmp << false << bmp;
    QTest::newRow("replaces existing")
        << QStringLiteral("old.bmp") << ImageFormat::Bmp << true << bmp;
    QTest::newRow("png") << QStringLiteral("button.png") << ImageFormat::Png << false << png;
    QTest::newRow("png named bmp")
        << QStringLiteral("button.bmp") << ImageFormat::Png << true << png;
}

void ImageFileTest::writesTheFormatWhateverTheName()
{
    QFETCH(QString, name);
    QFETCH(ImageFormat, format);
    QFETCH(bool, existing);
    QFETCH(QByteArray, signature);
    // The old content is longer than the new BMP (10000 bytes against 4838), so writing over it
    // without truncating would leave a tail and fail the size check.
    if (existing)
        write(path(name), QByteArray(10000, 'x'));
    QCOMPARE(problemOf(replaceImageFile(path(name), m_image, format)), -1);
    const QByteArray bytes = read(path(name));
    QVERIFY(bytes.startsWith(signature));
    // A BMP's size follows from its dimensions, while a PNG's depends on its compression. 4838
    // fits 69x23 pixels at 24 bits: a row is 69 * 3 = 207 bytes, padded to 208, and 23 * 208 + 54
    // header bytes = 4838.
    if (format == ImageFormat::Bmp)
        QCOMPARE(bytes.size(), 4838);
    // The file holds the image exactly, read back by content, never by name.
    QCOMPARE(QImage::fromData(bytes).convertToFormat(m_image.format()), m_image);
    QCOMPARE(entries(), QStringList{name});
}

// The two long rows break different limits. "folder/" 600 times is 4200 bytes, past Linux's 4096
// for a whole path, though each part is short; 252 + 4 = 256 bytes is one more than a single name
// may have.
void ImageFileTest::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<WriteProblem>("problem");
    QTest::newRow("missing folder")
        << QStringLiteral("missing/button.bmp") << WriteProblem::FolderMissing;
    QTest::newRow("name is a folder") << QStringLiteral("folder") << WriteProblem::IsAFolder;
    QTest::newRow("folder is a file")
        << QStringLiteral("keep.bmp/button.bmp") << WriteProblem::NotAFolder;
    QTest::newRow("empty name") << QString() << WriteProblem::EmptyName;
    // Past the system's limits, where every look at the path fails as for a missing one.
    QTest::newRow("path too long")
        << QStringLiteral("folder/").repeated(600) + QStringLiteral("button.bmp")
        << WriteProblem::NameTooLong;
    QTest::newRow("name too long")
        << QString(252, u'n') + QStringLiteral(".bmp") << WriteProblem::NameTooLong;
}

void ImageFileTest::failureLeavesEverythingAsItWas()
{
    QFETCH(QString, name);
    QFETCH(WriteProblem, problem);
    // Both entries exist in every row: "folder" is itself the target of one, and keep.bmp is used
    // as if it were a folder in another.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    write(path(QStringLiteral("keep.bmp")), "the previous button");
    // path() would turn an empty name into the temporary folder itself, and the row would then
    // test a folder as target instead of an empty name.
    const QString target = name.isEmpty() ? QString() : path(name);
    const std::optional<WriteFailure> failure = replaceImageFile(target, m_image, ImageFormat::Bmp);
    QVERIFY(failure);
    QCOMPARE(failure->problem, problem);
    QCOMPARE(read(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    QCOMPARE(entries(), QStringList({QStringLiteral("folder"), QStringLiteral("keep.bmp")}));
}

void ImageFileTest::fullDiskKeepsTheOldFile()
{
    write(path(QStringLiteral("keep.bmp")), "the previous button");
    // A 1 KiB file size limit fails the 4838-byte write part way, as a full disk would.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with EFBIG, an error the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering just the soft limit keeps the hard one, so the old value can be restored without
    // special rights.
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<WriteFailure> failure =
        replaceImageFile(path(QStringLiteral("keep.bmp")), m_image, ImageFormat::Bmp);
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the later tests with the 1 KiB limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(failure);
    QCOMPARE(read(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    QCOMPARE(entries(), QStringList{QStringLiteral("keep.bmp")});
}

void ImageFileTest::linkLoopsAreRefused_data()
{
    QTest::addColumn<QStringList>("links"); // name, then what it points to, for each link
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("link to itself")
        << QStringList{"selfloop", "selfloop"} << "selfloop" << QStringList{"selfloop"};
    QTest::newRow("two links") << QStringList{"a", "b", "b", "a"} << "a" << QStringList{"a", "b"};
    QTest::newRow("a link to a loop") << QStringList{"entry", "selfloop", "selfloop", "selfloop"}
                                      << "entry" << QStringList{"entry", "selfloop"};
    QTest::newRow("folder a loop")
        << QStringList{"loop", "loop"} << "loop/button.bmp" << QStringList{"loop"};
}

void ImageFileTest::linkLoopsAreRefused()
{
    QFETCH(QStringList, links);
    QFETCH(QString, name);
    QFETCH(QStringList, left);
    // Takes the list in pairs: {"a", "b", "b", "a"} makes a -> b at i = 0 and b -> a at i = 2. The
    // bare target name is resolved from the link's own folder and need not exist yet, so a can be
    // made before b.
    for (qsizetype i = 0; i + 1 < links.size(); i += 2)
        QCOMPARE(::symlink(QFile::encodeName(links[i + 1]).constData(),
                           QFile::encodeName(path(links[i])).constData()),
                 0);
    const std::optional<WriteFailure> failure =
        replaceImageFile(path(name), m_image, ImageFormat::Bmp);
    QVERIFY(failure);
    // The system's own reason, as cp gives it.
    QCOMPARE(failure->problem, WriteProblem::SystemError);
    QCOMPARE(failure->systemReason, qt_error_string(ELOOP));
    QCOMPARE(entries(), left);
    // symLinkTarget() gives an absolute path, hence path() on the expected side. It would be empty
    // had a link been replaced by a regular file.
    for (qsizetype i = 0; i + 1 < links.size(); i += 2)
        QCOMPARE(QFileInfo(path(links[i])).symLinkTarget(), path(links[i + 1]));
}

void ImageFileTest::pipesAndDevicesAreWrittenIntoNotReplaced_data()
{
    QTest::addColumn<char>("kind");   // p: pipe, c: character device, b: block device
    QTest::addColumn<int>("device");  // the minor number of a memory device (1, n)
    QTest::addColumn<bool>("reader"); // for a pipe: whether something reads from it
    QTest::addColumn<int>("problem"); // -1: written
    QTest::newRow("pipe with a reader") << 'p' << 0 << true << -1;
    QTest::newRow("pipe with no reader") << 'p' << 0 << false << int(WriteProblem::NoReader);
    QTest::newRow("null device") << 'c' << 3 << false << -1;
    QTest::newRow("full device") << 'c' << 7 << false << int(WriteProblem::NoSpace);
    // Refused before it is opened: a disk is not written over.
    QTest::newRow("block device") << 'b' << 0 << false << int(WriteProblem::NotAFile);
}

void ImageFileTest::pipesAndDevicesAreWrittenIntoNotReplaced()
{
    QFETCH(char, kind);
    QFETCH(int, device);
    QFETCH(bool, reader);
    QFETCH(int, problem);
    // Device nodes of the test's own in its folder: the system's are never put at risk.
    const QString target = path(QStringLiteral("target"));
    const QByteArray name = QFile::encodeName(target);
    const mode_t type = kind == 'p' ? S_IFIFO : kind == 'c' ? S_IFCHR : S_IFBLK;
    // A pipe has no device number, so 0 is both passed to mknod and expected in st_rdev below.
    // Pipes need no special rights, so their rows also run for ordinary users.
    const dev_t number = kind == 'c' ? makedev(1, device) : kind == 'b' ? makedev(7, 200) : 0;
    if (::mknod(name.constData(), type | 0666, number) != 0)
        QSKIP("the test may not make device nodes here (only root may)");
    int readEnd = -1;
    // Without O_NONBLOCK this open would wait for a writer, which comes only later in this same
    // thread.
    if (reader)
        QVERIFY((readEnd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0);
    if (kind == 'c') {
        // On a file system mounted with nodev, mknod can succeed while opening the node fails; the
        // probe tells that apart from a failure of replaceFile. Pipes are left out because opening
        // one for writing blocks until it has a reader.
        const int probe = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            QSKIP("the test's folder does not allow devices");
        ::close(probe);
    }

    const QByteArray bytes = encodeImage(m_image, ImageFormat::Bmp);
    const std::optional<WriteFailure> failure = replaceFile(target, bytes);
    QCOMPARE(problemOf(failure), problem);
    if (reader) {
        // One byte more than expected, so that surplus output shows up as a mismatch. The 4838
        // bytes fit a pipe of the usual 64 KiB, so the writer can finish before anything is read.
        QByteArray received(bytes.size() + 1, '\0');
        const ssize_t got = ::read(readEnd, received.data(), size_t(received.size()));
        ::close(readEnd);
        QCOMPARE(received.left(qsizetype(got)), bytes);
    }
    // lstat does not follow links, so the type and device number are those of the entry itself: an
    // unchanged pair shows the node was not swapped for a regular file or a link.
    struct stat after {};
    QCOMPARE(::lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, type);
    QCOMPARE(after.st_rdev, number);
    QCOMPARE(entries(), QStringList{QStringLiteral("target")});
}

void ImageFileTest::pipeReadLateGetsAllOfALargeButton()
{
    // A reader that has the pipe open but reads only once it is full, with a 16x button, many
    // times what a pipe holds: the writer must wait for it, not give up at the full pipe.
    const QString target = path(QStringLiteral("pipe"));
    const QByteArray name = QFile::encodeName(target);
    QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    const int readEnd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(readEnd >= 0);
    const int capacity = ::fcntl(readEnd, F_GETPIPE_SZ);
    const QByteArray bytes = encodeImage(scaledByBlocks(m_image, 16), ImageFormat::Bmp);
    QVERIFY2(bytes.size() > 4 * capacity, qPrintable(QString::number(capacity)));

    QByteArray received;
    // Reads in a thread of its own because replaceFile blocks this one once the pipe is full. The
    // wait polls in steps of 1 ms; after it, O_NONBLOCK is cleared so that read waits for more
    // data instead of failing with EAGAIN.
    std::thread reader([&] {
        // Full, or the writer gone: up to 30 s.
        for (int waited = 0, held = 0;
             waited < 30000 && ::ioctl(readEnd, FIONREAD, &held) == 0 && held < capacity; ++waited)
            ::usleep(1000);
        ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
        char buffer[65536];
        // read returns 0 once the pipe is empty and the writer has closed its end, which ends the
        // loop; an interrupted read is tried again.
        for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) != 0;) {
            if (n > 0)
                received.append(buffer, qsizetype(n));
            else if (errno != EINTR)
                break;
        }
    });
    const std::optional<WriteFailure> failure = replaceFile(target, bytes);
    // Must come before the checks: one that fails returns early, and destroying a thread not yet
    // joined ends the program. It also makes received, which has no lock, ready to read here.
    reader.join();
    ::close(readEnd);
    QCOMPARE(problemOf(failure), -1);
    QCOMPARE(received.size(), bytes.size());
    QVERIFY(received == bytes);
    QCOMPARE(entries(), QStringList{QStringLiteral("pipe")});
}

void ImageFileTest::replacedFileKeepsOwnerAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("givenAway"); // owned by another user and group
    QTest::newRow("own, read-only for others") << 0644 << false;
    QTest::newRow("own, private") << 0600 << false;
    QTest::newRow("own, group-writable") << 0664 << false;
    QTest::newRow("another user's, private") << 0600 << true;
    QTest::newRow("another user's, shared") << 0644 << true;
}

void ImageFileTest::replacedFileKeepsOwnerAndMode()
{
    QFETCH(int, mode);
    QFETCH(bool, givenAway);
    const QString target = path(QStringLiteral("button.bmp"));
    const QByteArray name = QFile::encodeName(target);
    write(target, "the previous button");
    // nobody and nogroup, which only root may give a file to.
    const uid_t user = givenAway ? 65534 : ::geteuid();
    const gid_t group = givenAway ? 65534 : ::getegid();
    if (givenAway && ::chown(name.constData(), user, group) != 0)
        QSKIP("only root may give a file to another user");
    // Sets the mode exactly, whatever the umask took off at creation: under umask 022, 0664 would
    // have become 0644.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);

    QCOMPARE(problemOf(replaceImageFile(target, m_image, ImageFormat::Bmp)), -1);
    struct stat after {};
    QCOMPARE(::stat(name.constData(), &after), 0);
    // 07777 drops the file type but keeps the set-id and sticky bits, so one of those gained in
    // the replacement would fail too.
    QCOMPARE(int(after.st_mode & 07777), mode);
    QCOMPARE(after.st_uid, user);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(read(target).size(), 4838);
}

void ImageFileTest::fullAndReadOnlyFileSystemsAreNamed_data()
{
    QTest::addColumn<bool>("readOnly"); // else full
    QTest::addColumn<int>("room");      // bytes left on the full one: less than a button
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("problem");
    const int full = int(WriteProblem::NoSpace);
    QTest::newRow("full, new file") << false << 0 << false << full;
    QTest::newRow("full, replacing") << false << 0 << true << full;
    // The first block is written, the next finds no room.
    QTest::newRow("filling up, new file") << false << 4096 << false << full;
    // The button needs 4838 bytes, so with 4096 free the first block fits and the remaining 742
    // bytes do not.
    QTest::newRow("filling up, replacing") << false << 4096 << true << full;
    const int readOnly = int(WriteProblem::ReadOnlyFileSystem);
    QTest::newRow("read-only, new file") << true << 0 << false << readOnly;
    QTest::newRow("read-only, replacing") << true << 0 << true << readOnly;
}

void ImageFileTest::fullAndReadOnlyFileSystemsAreNamed()
{
    QFETCH(bool, readOnly);
    QFETCH(int, room);
    QFETCH(bool, existing);
    QFETCH(int, problem);
    const QString folder = path(QStringLiteral("mounted"));
    QVERIFY(QDir().mkdir(folder));
    if (!mountPrivateFileSystem(folder, 64 * 1024))
        QSKIP("the test may not mount a file system of its own (only root may)");
    // Runs on every way out, failed checks included. Left mounted, the file system would keep the
    // temporary folder from being removed; MNT_DETACH unmounts even if something still uses it.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder), MNT_DETACH); });
    const QString target = folder + QStringLiteral("/button.bmp");
    // The old file has to be written before the file system is made read-only or filled up.
    // write() has closed it by then, as a remount to read-only is refused while a file is open for
    // writing.
    if (existing)
        write(target, "the previous button");
    if (readOnly) {
        QCOMPARE(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                         MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    } else {
        // Filled to the last block, so that the button finds no room.
        QFile filler(folder + QStringLiteral("/filler"));
        // Unbuffered, so that write reports a full file system at once; the loop below ends on
        // that failure.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
        // With room 0 the size stays as it is and the file system full; with 4096 exactly one
        // block is given back.
        QVERIFY(filler.resize(filler.size() - room));
    }

    const std::optional<WriteFailure> failure = replaceImageFile(target, m_image, ImageFormat::Bmp);
    QVERIFY(failure);
    QCOMPARE(int(failure->problem), problem);
    // No temporary file left behind.
    QStringList left;
    if (existing)
        left << QStringLiteral("button.bmp");
    if (!readOnly)
        left << QStringLiteral("filler");
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
    if (existing)
        QCOMPARE(read(target), QByteArray("the previous button"));
    else
        QVERIFY(!QFileInfo::exists(target));
}

QTEST_MAIN(ImageFileTest)
#include "tst_imagefile.moc"
