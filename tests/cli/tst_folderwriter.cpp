/*
 * Checks FolderWriter by what it leaves in a real folder. A test plants files, links, FIFOs or
 * leftovers in a new temporary folder, lets a writer run, and compares inode, mode, time or
 * content with what was there before. The writer makes a lock file that lasts as long as the
 * writer object, so where that file would disturb a listing the writer is destroyed first. The
 * _data functions supply rows to the test of the same name, some of them once for a first write
 * and once after an unchanged file.
 */
#include "folderwriter.h"

#include "batchlocks.h"

#include <QtTest>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::cli;

// What a batch finds where it writes: files it wrote before, files that differ, and things
// that are not files at all.
class FolderWriterTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row too, not just once per test function, so no row sees
    // what another one left.
    void init();
    void sameBytesStayInPlace();
    void otherContentIsReplacedWhole_data();
    void otherContentIsReplacedWhole();
    void whatIsNoFileIsLeftAsItIs_data();
    void whatIsNoFileIsLeftAsItIs();
    void leftoversOfEndedRunsAreRemoved_data();
    void leftoversOfEndedRunsAreRemoved();
    void onlyTheWritersOwnNamesAreRemoved_data();
    void onlyTheWritersOwnNamesAreRemoved();
    void newFilesTakeTheUmask_data();
    void newFilesTakeTheUmask();

private:
    QByteArray path(const QByteArray &name) const
    {
        return QFile::encodeName(m_dir->filePath(QFile::decodeName(name)));
    }
    // The entry's own data, links not followed. An entry that cannot be looked at comes back with
    // inode 0 and mode 0, which fails the S_ISREG and S_ISFIFO checks.
    static struct stat look(const QByteArray &path);
    // Sets both times far into the past, so that a later touch or rewrite shows in the
    // modification time.
    void makeOld(const QByteArray &path);
    // "a.bmp" as the writer finds it, unchanged: the writer then expects taken names.
    void writeUnchangedFile(FolderWriter &writer);
    // The keys of the runs whose lock files are in the folder.
    QStringList lockKeys() const;
    // Hidden is needed for the lock and temporary files, whose names begin with a dot, and System
    // for FIFOs, which QDir leaves out otherwise. The result is sorted by name, so expected lists
    // must be in that order.
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // Replaced by init(); giving up the old object also deletes its folder from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The tests hand the writer plain bytes, so this need not be a real bitmap. It is 19 bytes long,
// which the sizes in the replacement cases build on.
const QByteArray kButton = "BM a button's bytes";

// A failed check in here returns from this helper alone: the calling test is marked as failed but
// runs on. An existing file is cut to nothing first.
void writeAll(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An unreadable file gives a text that no test writes, so it cannot pass for an empty file and the
// failure message shows what happened.
QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

void FolderWriterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

struct stat FolderWriterTest::look(const QByteArray &path)
{
    struct stat info {};
    // lstat() and not stat(): a symbolic link must show its own inode and type, otherwise a link
    // that was left in place would look like the regular file behind it.
    if (::lstat(path.constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

void FolderWriterTest::makeOld(const QByteArray &path)
{
    // The first entry is the access time, the second the modification time, both in seconds since
    // the epoch. AT_SYMLINK_NOFOLLOW below ages a link itself and leaves its target alone.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void FolderWriterTest::sameBytesStayInPlace()
{
    // Several, since after the first the writer expects the names to be taken.
    const QList<QByteArray> names{"a.bmp", "b.bmp", "c.bmp"};
    std::vector<struct stat> before;
    // The order matters: writing sets a new modification time, so the file is aged after that, and
    // its data is recorded last. The name is part of the content, so files mixed up with each
    // other would be noticed.
    for (const QByteArray &name : names) {
        writeAll(path(name), kButton + name);
        QCOMPARE(::chmod(path(name).constData(), 0640), 0);
        makeOld(path(name));
        before.push_back(look(path(name)));
    }

    // In an optional, so that the writer can be destroyed in the middle of the test, before the
    // folder is listed.
    std::optional<FolderWriter> run(std::in_place, m_dir->path());
    FolderWriter &writer = *run;
    QString error;
    for (const QByteArray &name : names)
        QVERIFY2(writer.write(QFile::decodeName(name), kButton + name, &error), qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));

    // The same files, not copies renamed over them, now marked as new.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const struct stat after = look(path(names[i]));
        // A temporary file renamed over the name would bring another inode.
        QCOMPARE(after.st_ino, before[i].st_ino);
        // The files were aged by decades, so 60 seconds of slack still tell a refreshed time from
        // the old one and allow for a slow machine.
        QVERIFY2(after.st_mtim.tv_sec > time(nullptr) - 60,
                 qPrintable(QString::number(after.st_mtim.tv_sec)));
        // The mask drops the file type: a regular file's 0100640 becomes 0640.
        QCOMPARE(int(after.st_mode & 07777), 0640);
        QCOMPARE(readAll(path(names[i])), kButton + names[i]);
    }
    run.reset(); // and its lock file with it
    QCOMPARE(entries(), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
}

void FolderWriterTest::otherContentIsReplacedWhole_data()
{
    QTest::addColumn<QByteArray>("existing"); // what "b.bmp" holds, or what kind of entry it is
    QTest::addColumn<bool>("afterAnUnchangedFile"); // when the writer expects a taken name
    // Against the 19 bytes to be written these hold 19, 20, 18 and 0 bytes. The first case differs
    // in its last byte only, so comparing sizes is not enough; the second begins with the whole
    // button, so comparing just the first 19 bytes is not enough either.
    const QList<std::pair<const char *, QByteArray>> cases{
        {"other bytes, same size", "BM a button's bytez"},
        {"the bytes and more", kButton + "!"},
        {"the first bytes only", kButton.left(kButton.size() - 1)},
        {"empty", ""},
        {"link to the same bytes", "(link)"},
    };
    // Five cases give ten rows, each case with and without an unchanged file before it.
    for (const auto &[name, existing] : cases) {
        QTest::addRow("%s", name) << existing << false;
        QTest::addRow("%s, after an unchanged file", name) << existing << true;
    }
}

void FolderWriterTest::otherContentIsReplacedWhole()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, afterAnUnchangedFile);
    const QByteArray target = path("b.bmp");
    const QByteArray elsewhere = path("elsewhere");
    if (existing == "(link)") {
        // Followed, it would hold the bytes already; the link itself is what gets replaced.
        writeAll(elsewhere, kButton);
        // Aged so that the check at the end can tell whether the link's target was touched.
        makeOld(elsewhere);
        QCOMPARE(::symlink(elsewhere.constData(), target.constData()), 0);
    } else {
        writeAll(target, existing);
    }
    // For the link case this ages the link, not the file it points to.
    makeOld(target);
    const struct stat before = look(target);

    std::optional<FolderWriter> run(std::in_place, m_dir->path());
    FolderWriter &writer = *run;
    QString error;
    if (afterAnUnchangedFile)
        writeUnchangedFile(writer);
    QVERIFY2(writer.write(QStringLiteral("b.bmp"), kButton, &error), qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));

    const struct stat after = look(target);
    // look() does not follow links, so this also fails if the link is still there.
    QVERIFY(S_ISREG(after.st_mode));
    // Overwriting the old file in place would have kept its inode; a new one shows that another
    // file took over the name.
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(readAll(target), kButton);
    // Built in name order to match entries(): "elsewhere" goes behind "b.bmp", "a.bmp" in front of
    // it.
    QStringList expected{"b.bmp"};
    if (existing == "(link)") {
        QCOMPARE(look(elsewhere).st_mtim.tv_sec, time_t(1000000000));
        expected << "elsewhere";
    }
    if (afterAnUnchangedFile)
        expected.prepend("a.bmp");
    run.reset(); // and its lock file with it
    QCOMPARE(entries(), expected);
}

void FolderWriterTest::writeUnchangedFile(FolderWriter &writer)
{
    // The file has to exist with the very same bytes before the writer is given them, or the write
    // would count as a new file.
    writeAll(path("a.bmp"), kButton);
    QString error;
    QVERIFY2(writer.write(QStringLiteral("a.bmp"), kButton, &error), qPrintable(error));
}

void FolderWriterTest::whatIsNoFileIsLeftAsItIs_data()
{
    QTest::addColumn<bool>("afterAnUnchangedFile");
    QTest::newRow("first write") << false;
    QTest::newRow("after an unchanged file") << true;
}

void FolderWriterTest::whatIsNoFileIsLeftAsItIs()
{
    QFETCH(bool, afterAnUnchangedFile);
    // A FIFO stands for devices too: a batch writes files and replaces none of them. (Opening
    // it for a look would wait for a writer.)
    const QByteArray target = path("b.bmp");
    // Nobody opens the other end, so a writer that opened the FIFO for reading in the usual way
    // would hang here instead of failing.
    QCOMPARE(::mkfifo(target.constData(), 0644), 0);
    const struct stat before = look(target);
    std::optional<FolderWriter> run(std::in_place, m_dir->path());
    FolderWriter &writer = *run;
    QString error;
    if (afterAnUnchangedFile)
        writeUnchangedFile(writer);
    QVERIFY(!writer.write(QStringLiteral("b.bmp"), kButton, &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    // One refused name does not spoil the run: finish() still succeeds after it.
    QVERIFY2(writer.finish(&error), qPrintable(error));
    const struct stat after = look(target);
    QVERIFY(S_ISFIFO(after.st_mode));
    // Type and inode together show that the FIFO was neither replaced nor removed and made again.
    QCOMPARE(after.st_ino, before.st_ino);
    run.reset(); // and its lock file with it
    QCOMPARE(entries(),
             afterAnUnchangedFile ? QStringList({"a.bmp", "b.bmp"}) : QStringList{"b.bmp"});
}

QStringList FolderWriterTest::lockKeys() const
{
    return corvane::test::batchLockKeys(entries());
}

namespace {

// Takes key and count as text, so that rows can build malformed names as well. Key
// "00000000deadbeef" and count "7" give ".corvane-button-00000000deadbeef-7.tmp".
QByteArray temporaryName(const QByteArray &key, const QByteArray &count)
{
    return ".corvane-button-" + key + "-" + count + ".tmp";
}

QByteArray lockName(const QByteArray &key)
{
    return ".corvane-button-" + key + ".lock";
}

} // namespace

void FolderWriterTest::leftoversOfEndedRunsAreRemoved_data()
{
    // What stands for the run that left "7" and "8": a lock file that no process holds (a run
    // killed outright leaves it so), one that a live writer holds, or none at all.
    QTest::addColumn<QString>("lock");         // "free", "held" or "none"
    QTest::addColumn<bool>("othersLock");      // the lock file another user's
    QTest::addColumn<bool>("othersTemporary"); // temporary "8" another user's
    QTest::addColumn<QStringList>("left");     // of the run's files, what stays
    QTest::newRow("ended run") << "free" << false << false << QStringList();
    QTest::newRow("live run") << "held" << false << false << QStringList{"lock", "7", "8"};
    QTest::newRow("no lock file") << "none" << false << false << QStringList{"7", "8"};
    // A free lock file is not enough when it belongs to someone else: then the run's temporaries
    // stay too, even "7", which is the caller's own.
    QTest::newRow("another user's ended run")
        << "free" << true << true << QStringList{"lock", "7", "8"};
    // Here the lock file is the caller's own and free, so it goes together with "7"; just the
    // foreign "8" stays.
    QTest::newRow("another user's temporary") << "free" << false << true << QStringList{"8"};
}

void FolderWriterTest::leftoversOfEndedRunsAreRemoved()
{
    QFETCH(QString, lock);
    QFETCH(bool, othersLock);
    QFETCH(bool, othersTemporary);
    QFETCH(QStringList, left);
    // Lives until the end of the test, so in the "held" case its lock is still held while the
    // second writer looks at the folder.
    std::optional<FolderWriter> live;
    // Used for the "free" and "none" cases; a live writer picks its own key, which is read back
    // from its lock file's name below.
    QByteArray key = "00000000deadbeef";
    if (lock == u"held") {
        live.emplace(m_dir->path());
        const QStringList keys = lockKeys();
        QCOMPARE(keys.size(), 1);
        key = keys[0].toLatin1();
    } else if (lock == u"free") {
        writeAll(path(lockName(key)), "");
    }
    const QByteArray seven = temporaryName(key, "7"), eight = temporaryName(key, "8");
    for (const QByteArray &name : {seven, eight})
        writeAll(path(name), "half a button");
    // nobody, which only root may give a file to.
    if ((othersLock && ::chown(path(lockName(key)).constData(), 65534, 65534) != 0) ||
        (othersTemporary && ::chown(path(eight).constData(), 65534, 65534) != 0))
        QSKIP("only root may give a file to another user");

    // Created after the leftovers are in place, since a writer clears them without being asked to
    // write.
    FolderWriter writer(m_dir->path());
    QString error;
    QVERIFY2(writer.write(QStringLiteral("b.bmp"), kButton, &error), qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));
    QStringList expected{"b.bmp"};
    for (const QString &file : left)
        expected << QString::fromLatin1(file == u"lock" ? lockName(key)
                                        : file == u"7"  ? seven
                                                        : eight);
    // This writer's own lock file.
    QCOMPARE(lockKeys().size(), (left.contains(QStringLiteral("lock")) ? 2 : 1));
    // The folder is listed while this writer still lives, so its own lock file is there. Its key
    // is not known beforehand, so lock files with another key than the planted one are taken out
    // before comparing.
    QStringList found = entries();
    found.removeIf([&](const QString &name) {
        return name.endsWith(u".lock") && !name.contains(QString::fromLatin1(key));
    });
    // The names were added in the order of the row; entries() gives them sorted.
    expected.sort();
    QCOMPARE(found, expected);
}

void FolderWriterTest::onlyTheWritersOwnNamesAreRemoved_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("removed");
    // Beside a lock file of key 00000000deadbeef that no process holds.
    const QByteArray key = "00000000deadbeef";
    QTest::newRow("count 0") << temporaryName(key, "0") << true;
    QTest::newRow("count 7") << temporaryName(key, "7") << true;
    // The largest count that fits into 64 bits is accepted; the next row is one more and must not
    // wrap round to 0.
    QTest::newRow("count 2^64 - 1") << temporaryName(key, "18446744073709551615") << true;
    QTest::newRow("count 2^64") << temporaryName(key, "18446744073709551616") << false;
    // This row and those up to the hex one are texts that a lenient number parser would take for a
    // count, though no count is written that way.
    QTest::newRow("count with a leading zero") << temporaryName(key, "07") << false;
    QTest::newRow("count with +") << temporaryName(key, "+7") << false;
    QTest::newRow("count with -") << temporaryName(key, "-7") << false;
    QTest::newRow("count with a blank") << temporaryName(key, " 7") << false;
    QTest::newRow("no count") << temporaryName(key, "") << false;
    QTest::newRow("count in hex") << temporaryName(key, "0x7") << false;
    QTest::newRow("upper-case key") << temporaryName("00000000DEADBEEF", "7") << false;
    // Sixteen characters, as long as a proper key, so the length alone does not rule it out. The
    // same holds for the key with "+" below.
    QTest::newRow("key with 0x") << temporaryName("0x000000deadbeef", "7") << false;
    QTest::newRow("key with +") << temporaryName("+0000000deadbeef", "7") << false;
    // 8 digits here and 17 in the next row, against the 16 of a proper key.
    QTest::newRow("short key") << temporaryName("deadbeef", "7") << false;
    QTest::newRow("long key") << temporaryName("000000000deadbeef", "7") << false;
    QTest::newRow("a process id and key")
        << QByteArray(".corvane-button-31999-00000000deadbeef-1.tmp") << false;
    QTest::newRow("old style, short key")
        << QByteArray(".corvane-button-31999-beef-1.tmp") << false;
    QTest::newRow("more after .tmp") << temporaryName(key, "7") + "~" << false;
    QTest::newRow("other end") << ".corvane-button-" + key + "-7.tm" << false;
    QTest::newRow("another lock name") << lockName(key) + ".old" << false;
    // No process holds this lock file, yet it stays: its name is not in the form the writer uses.
    QTest::newRow("upper-case lock") << lockName("00000000DEADBEEF") << false;
    QTest::newRow("no dot") << QByteArray("corvane-button-" + key + "-7.tmp") << false;
}

void FolderWriterTest::onlyTheWritersOwnNamesAreRemoved()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, removed);
    const QByteArray lock = lockName("00000000deadbeef");
    writeAll(path(lock), "");
    writeAll(path(name), "half a button");
    {
        // Nothing is written: creating the writer and destroying it is enough to clear the folder.
        // The block ends its life before the listing, and its own lock file goes with it.
        FolderWriter writer(m_dir->path());
        QVERIFY(writer.problem().isEmpty());
    }
    QStringList expected;
    if (!removed)
        expected << QString::fromLatin1(name);
    // The lock file of an ended run goes with its temporaries.
    QCOMPARE(entries(), expected);
}

void FolderWriterTest::newFilesTakeTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // The mode is 0666 without the bits of the mask: mask 027 leaves 0640, mask 077 leaves 0600.
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
    QTest::newRow("027") << 027 << 0640;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("000") << 000 << 0666;
}

void FolderWriterTest::newFilesTakeTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    // The mask belongs to the whole process and umask() cannot read it without setting it. The
    // guard below puts the old one back even when a failed check returns early, so later rows and
    // tests are not affected.
    const mode_t saved = ::umask(mode_t(mask));
    const auto restore = qScopeGuard([saved] { ::umask(saved); });
    FolderWriter writer(m_dir->path());
    QString error;
    // A free name taken at once, and one looked at first, after an unchanged file.
    QVERIFY2(writer.write(QStringLiteral("new.bmp"), kButton + "new.bmp", &error),
             qPrintable(error));
    writeUnchangedFile(writer);
    QVERIFY2(writer.write(QStringLiteral("after.bmp"), kButton + "after.bmp", &error),
             qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));
    // "a.bmp" is left out: the helper made it, not the writer.
    for (const QByteArray &name : {QByteArray("new.bmp"), QByteArray("after.bmp")}) {
        QCOMPARE(int(look(path(name)).st_mode & 07777), mode);
        QCOMPARE(readAll(path(name)), kButton + name);
    }
}

// No test here draws anything, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(FolderWriterTest)
#include "tst_folderwriter.moc"
