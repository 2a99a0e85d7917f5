/*
 * Tests writeBitmapFile() on real files: what it writes, what it says when it cannot write, and
 * that a failure leaves the folder unchanged. init() gives each test function and each data row an
 * empty folder of its own, which path() and entries() then use. The tests compare the full folder
 * listing besides the contents, so a stray temporary file fails them as well.
 */
#include "bitmapfile.h"
#include "bmpwriter.h"
#include "composer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace corvane;

class BitmapFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesTheBitmapWhateverTheName_data();
    void writesTheBitmapWhateverTheName();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void fullDiskKeepsTheOldFile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A file that cannot be opened reads as empty, the same as an empty file.
    static QByteArray read(const QString &file);
    static void write(const QString &file, const QByteArray &bytes);
    QStringList entries() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    const QImage m_image = composeButtonImage(8, QStringLiteral("OK"));
};

QByteArray BitmapFileTest::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BitmapFileTest::write(const QString &file, const QByteArray &bytes)
{
    // A failed QVERIFY here marks the test as failed but returns only from this helper; the caller
    // goes on.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList BitmapFileTest::entries() const
{
    // Hidden entries are listed too, so that a leftover file whose name starts with a dot is seen.
    // The names come sorted, which the comparisons with fixed lists rely on.
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void BitmapFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void BitmapFileTest::writesTheBitmapWhateverTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::newRow("bmp") << QStringLiteral("button.bmp") << false;
    QTest::newRow("no extension") << QStringLiteral("button") << false;
    QTest::newRow("other extension") << QStringLiteral("button.png") << false;
    QTest::newRow("japanese name") << QStringLiteral("ボタン.BMP") << false;
    QTest::newRow("replaces existing") << QStringLiteral("old.bmp") << true;
}

void BitmapFileTest::writesTheBitmapWhateverTheName()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    // The old file is longer than the 4838 bytes of the new one, so a write over it without
    // truncation would leave a tail and fail the size check.
    if (existing)
        write(path(name), QByteArray(10000, 'x'));
    QString error;
    QVERIFY(writeBitmapFile(path(name), m_image, &error));
    QVERIFY(error.isEmpty());
    const QByteArray bytes = read(path(name));
    QCOMPARE(bytes.size(), 4838);
    QCOMPARE(bytes, encodeBmp(m_image));
    QCOMPARE(entries(), QStringList{name});
}

void BitmapFileTest::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder")
        << QStringLiteral("missing/button.bmp") << QStringLiteral("保存先のフォルダがありません。");
    QTest::newRow("name is a folder")
        << QStringLiteral("folder") << QStringLiteral("同じ名前のフォルダがあります。");
    // keep.bmp is an ordinary file that the test creates, so it cannot serve as a folder.
    QTest::newRow("folder is a file") << QStringLiteral("keep.bmp/button.bmp")
                                      << QStringLiteral("保存先がフォルダではありません。");
    QTest::newRow("empty name") << QString() << QStringLiteral("ファイル名が空です。");
}

void BitmapFileTest::failureLeavesEverythingAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    write(path(QStringLiteral("keep.bmp")), "the previous button");
    // The empty name skips path(), so that writeBitmapFile() itself gets an empty string.
    const QString target = name.isEmpty() ? QString() : path(name);
    QString error;
    QVERIFY(!writeBitmapFile(target, m_image, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (!name.isEmpty())
        QVERIFY2(error.contains(QDir::toNativeSeparators(target)), qPrintable(error));
    QCOMPARE(read(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    QCOMPARE(entries(), QStringList({QStringLiteral("folder"), QStringLiteral("keep.bmp")}));
}

void BitmapFileTest::fullDiskKeepsTheOldFile()
{
    write(path(QStringLiteral("keep.bmp")), "the previous button");
    // A 1 KiB file size limit fails the 4838-byte write part way, as a full disk would.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, as a process without privileges could
    // not raise it again afterwards.
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = writeBitmapFile(path(QStringLiteral("keep.bmp")), m_image, &error);
    // Both settings hold for the whole process, so they are put back before the checks: a failed
    // QVERIFY returns at once and would leave the limit on for the tests' own output. The limit
    // goes first, so the signal is still ignored while it is in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QVERIFY2(error.contains(QStringLiteral("keep.bmp")), qPrintable(error));
    QCOMPARE(read(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    // No partly written file may stay beside the old one.
    QCOMPARE(entries(), QStringList{QStringLiteral("keep.bmp")});
}

QTEST_MAIN(BitmapFileTest)
#include "tst_bitmapfile.moc"
