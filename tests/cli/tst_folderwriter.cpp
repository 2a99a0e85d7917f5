/*
 * Runs FolderWriter against real directory entries in a fresh temporary folder and checks with
 * lstat what became of them. A test sets up entries, notes their inodes, passes one writer some
 * write() calls and a closing finish(), then looks again. A kept inode means the file stayed in
 * place, while another inode means a new file took over the name. Two of the tests run their rows
 * both with and without an unchanged file written first, because the writer's expectation about
 * the next name differs.
 */
#include "folderwriter.h"

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::cli;

// What a batch finds where it writes: files it wrote before, files that differ, and things
// that are not files at all.
class FolderWriterTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sameBytesStayInPlace();
    void otherContentIsReplacedWhole_data();
    void otherContentIsReplacedWhole();
    void whatIsNoFileIsLeftAsItIs_data();
    void whatIsNoFileIsLeftAsItIs();
    void temporariesOfEndedRunsAreRemoved();

private:
    QByteArray path(const QByteArray &name) const
    {
        return QFile::encodeName(m_dir->filePath(QFile::decodeName(name)));
    }
    // Describes the entry itself, not what a link points to. Inode 0 stands for an entry that
    // could not be looked at.
    static struct stat look(const QByteArray &path);
    void makeOld(const QByteArray &path);
    // "a.bmp" as the writer finds it, unchanged: the writer then expects taken names.
    void writeUnchangedFile(FolderWriter &writer);
    // Hidden and system entries are listed too, so a leftover temporary with a dotted name, or a
    // FIFO, shows up in the comparisons.
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // init() replaces it before each test row, which also deletes the previous folder and its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QByteArray kButton = "BM a button's bytes";

// QVERIFY and QCOMPARE return only from this helper. After a failure here the test counts as
// failed, but the caller carries on.
void writeAll(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    // The marker text keeps an unreadable file from passing for an empty one.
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
    if (::lstat(path.constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

void FolderWriterTest::makeOld(const QByteArray &path)
{
    // Access and modification time, both in September 2001, so a file the writer touches later is
    // easy to tell from one it left alone.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Without following links, a symbolic link gets the old time itself, apart from its target.
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void FolderWriterTest::sameBytesStayInPlace()
{
    // Several, since after the first the writer expects the names to be taken.
    const QList<QByteArray> names{"a.bmp", "b.bmp", "c.bmp"};
    std::vector<struct stat> before;
    for (const QByteArray &name : names) {
        // The name is part of the content, so bytes that ended up under the wrong name would be
        // noticed.
        writeAll(path(name), kButton + name);
        // A new file under the common umask 022 would get 0644, so 0640 shows whether the old mode
        // survived.
        QCOMPARE(::chmod(path(name).constData(), 0640), 0);
        // Has to come after the writing, which would renew the time, and before look(), which
        // records the state to compare with.
        makeOld(path(name));
        before.push_back(look(path(name)));
    }

    FolderWriter writer(m_dir->path());
    QString error;
    for (const QByteArray &name : names)
        QVERIFY2(writer.write(QFile::decodeName(name), kButton + name, &error), qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));

    // The same files, not copies renamed over them, now marked as new.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const struct stat after = look(path(names[i]));
        QCOMPARE(after.st_ino, before[i].st_ino);
        // One minute of leeway for a slow run, still far from the year 2001 set by makeOld().
        QVERIFY2(after.st_mtim.tv_sec > time(nullptr) - 60,
                 qPrintable(QString::number(after.st_mtim.tv_sec)));
        QCOMPARE(int(after.st_mode & 07777), 0640);
        QCOMPARE(readAll(path(names[i])), kButton + names[i]);
    }
    QCOMPARE(entries(), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
}

void FolderWriterTest::otherContentIsReplacedWhole_data()
{
    QTest::addColumn<QByteArray>("existing"); // what "b.bmp" holds, or what kind of entry it is
    QTest::addColumn<bool>("afterAnUnchangedFile"); // when the writer expects a taken name
    // kButton has 19 bytes. The rows hold 19 with a different last byte, then 20, 18 and 0, so
    // neither the size nor a common beginning is enough to call a file unchanged.
    const QList<std::pair<const char *, QByteArray>> cases{
        {"other bytes, same size", "BM a button's bytez"},
        {"the bytes and more", kButton + "!"},
        {"the first bytes only", kButton.left(kButton.size() - 1)},
        {"empty", ""},
        {"link to the same bytes", "(link)"},
    };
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
        makeOld(elsewhere);
        QCOMPARE(::symlink(elsewhere.constData(), target.constData()), 0);
    } else {
        writeAll(target, existing);
    }
    // In the link case this dates the link; its target was dated above.
    makeOld(target);
    const struct stat before = look(target);

    FolderWriter writer(m_dir->path());
    QString error;
    if (afterAnUnchangedFile)
        writeUnchangedFile(writer);
    QVERIFY2(writer.write(QStringLiteral("b.bmp"), kButton, &error), qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));

    const struct stat after = look(target);
    // look() does not follow links, so a link still in place would fail here even though its
    // target is a regular file.
    QVERIFY(S_ISREG(after.st_mode));
    // A file rewritten in place would have kept its inode.
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(readAll(target), kButton);
    QStringList expected{"b.bmp"};
    if (existing == "(link)") {
        // The old time shows that the writer neither wrote to nor touched the file behind the
        // link.
        QCOMPARE(look(elsewhere).st_mtim.tv_sec, time_t(1000000000));
        expected << "elsewhere";
    }
    if (afterAnUnchangedFile)
        expected.prepend("a.bmp");
    // entries() sorts by name, hence "a.bmp" in front and "elsewhere" at the end.
    QCOMPARE(entries(), expected);
}

// Leaves finish() to the caller, so the same writer goes on to the next name with what it found
// here.
void FolderWriterTest::writeUnchangedFile(FolderWriter &writer)
{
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
    // Nobody opens the other end, so a writer that opened the FIFO to compare its content would
    // hang the test.
    QCOMPARE(::mkfifo(target.constData(), 0644), 0);
    const struct stat before = look(target);
    FolderWriter writer(m_dir->path());
    QString error;
    if (afterAnUnchangedFile)
        writeUnchangedFile(writer);
    QVERIFY(!writer.write(QStringLiteral("b.bmp"), kButton, &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    // A refused name does not spoil the writer: finish() still succeeds, and a file written before
    // the refusal stays.
    QVERIFY2(writer.finish(&error), qPrintable(error));
    const struct stat after = look(target);
    QVERIFY(S_ISFIFO(after.st_mode));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(entries(),
             afterAnUnchangedFile ? QStringList({"a.bmp", "b.bmp"}) : QStringList{"b.bmp"});
}

void FolderWriterTest::temporariesOfEndedRunsAreRemoved()
{
    // A run that has ended: a process waited for, whose id no process holds now.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    // Has to be read while the process is known to QProcess, as processId() gives 0 once it has
    // finished.
    const qint64 endedId = ended.processId();
    QVERIFY(ended.waitForFinished());
    // The number after ".corvane-button-" is the process id, which decides whether the file may
    // go.
    const QByteArray left =
        ".corvane-button-" + QByteArray::number(endedId) + "-00000000deadbeef-7.tmp";
    // This process stands for a batch still running.
    const QByteArray running =
        ".corvane-button-" + QByteArray::number(::getpid()) + "-00000000deadbeef-3.tmp";
    // Same beginning and ending as a temporary, but with "notes" where the id would be, so it has
    // to stay.
    const QByteArray someoneElses = ".corvane-button-notes.tmp";
    for (const QByteArray &name : {left, running, someoneElses})
        writeAll(path(name), "half a button");

    FolderWriter writer(m_dir->path());
    QString error;
    QVERIFY2(writer.write(QStringLiteral("b.bmp"), kButton, &error), qPrintable(error));
    QVERIFY2(writer.finish(&error), qPrintable(error));
    QCOMPARE(entries(), QStringList({QString::fromLatin1(running),
                                     QString::fromLatin1(someoneElses), "b.bmp"}));
}

QTEST_GUILESS_MAIN(FolderWriterTest)
#include "tst_folderwriter.moc"
