#include "composer.h"
#include "imagefile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace corvane;

class ImageFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void formatNames_data();
    void formatNames();
    void writesTheFormatWhateverTheName_data();
    void writesTheFormatWhateverTheName();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void fullDiskKeepsTheOldFile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static QByteArray read(const QString &file);
    static void write(const QString &file, const QByteArray &bytes);
    QStringList entries() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    const QImage m_image = composeButtonImage(8, QStringLiteral("OK"));
};

QByteArray ImageFileTest::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ImageFileTest::write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList ImageFileTest::entries() const
{
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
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
    if (existing)
        write(path(name), QByteArray(10000, 'x'));
    QString error;
    QVERIFY(writeImageFile(path(name), m_image, format, &error));
    QVERIFY(error.isEmpty());
    const QByteArray bytes = read(path(name));
    QVERIFY(bytes.startsWith(signature));
    if (format == ImageFormat::Bmp)
        QCOMPARE(bytes.size(), 4838);
    // The file holds the image exactly, read back by content, never by name.
    QCOMPARE(QImage::fromData(bytes).convertToFormat(m_image.format()), m_image);
    QCOMPARE(entries(), QStringList{name});
}

void ImageFileTest::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder")
        << QStringLiteral("missing/button.bmp") << QStringLiteral("保存先のフォルダがありません。");
    QTest::newRow("name is a folder")
        << QStringLiteral("folder") << QStringLiteral("同じ名前のフォルダがあります。");
    QTest::newRow("folder is a file") << QStringLiteral("keep.bmp/button.bmp")
                                      << QStringLiteral("保存先がフォルダではありません。");
    QTest::newRow("empty name") << QString() << QStringLiteral("ファイル名が空です。");
}

void ImageFileTest::failureLeavesEverythingAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    write(path(QStringLiteral("keep.bmp")), "the previous button");
    const QString target = name.isEmpty() ? QString() : path(name);
    QString error;
    QVERIFY(!writeImageFile(target, m_image, ImageFormat::Bmp, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (!name.isEmpty())
        QVERIFY2(error.contains(QDir::toNativeSeparators(target)), qPrintable(error));
    QCOMPARE(read(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    QCOMPARE(entries(), QStringList({QStringLiteral("folder"), QStringLiteral("keep.bmp")}));
}

void ImageFileTest::fullDiskKeepsTheOldFile()
{
    write(path(QStringLiteral("keep.bmp")), "the previous button");
    // A 1 KiB file size limit fails the 4838-byte write part way, as a full disk would.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written =
        writeImageFile(path(QStringLiteral("keep.bmp")), m_image, ImageFormat::Bmp, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QVERIFY2(error.contains(QStringLiteral("keep.bmp")), qPrintable(error));
    QCOMPARE(read(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    QCOMPARE(entries(), QStringList{QStringLiteral("keep.bmp")});
}

QTEST_MAIN(ImageFileTest)
#include "tst_imagefile.moc"
