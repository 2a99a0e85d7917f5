#include "printmodule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using corvane::PrintModule;

// The printing module is loaded at the first 印刷; what the editor gets when it is there, and
// when it is missing or broken.
class PrintModuleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void printsThroughTheFirstModuleFound();
    void unusableModuleFailsWithItsName_data();
    void unusableModuleFailsWithItsName();

private:
    QTemporaryDir m_dir;
};

namespace {

const QImage kImage = [] {
    QImage image(69, 23, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}();

} // namespace

void PrintModuleTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No print server to reach: the module's own answer, and no page sent anywhere.
    qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath(QStringLiteral("no-cups.sock"))));
}

void PrintModuleTest::printsThroughTheFirstModuleFound()
{
    PrintModule module(
        {m_dir.filePath(QStringLiteral("absent.so")), QStringLiteral(CORVANE_PRINT_MODULE)});
    // The reason comes from the printing code inside the module, so the call went through it;
    // the second call uses the module already loaded.
    for (int call = 0; call < 2; ++call) {
        QString reason;
        QVERIFY(!module.printImage(kImage, &reason));
        QCOMPARE(reason, QStringLiteral("印刷サービスに接続できません。"));
    }
    QVERIFY(!module.printImage(kImage, nullptr));
}

void PrintModuleTest::unusableModuleFailsWithItsName_data()
{
    QTest::addColumn<bool>("present");     // whether a file lies where the module is looked for
    QTest::addColumn<QString>("copyOf");   // that file is a copy of this one, or else
    QTest::addColumn<QByteArray>("bytes"); // holds these bytes
    QTest::addColumn<QString>("expected");

    const QString unloadable = QStringLiteral("印刷モジュール「%1」を読み込めません。（");
    QTest::newRow("missing") << false << QString() << QByteArray()
                             << QStringLiteral("印刷モジュールが見つかりません（%1、%2）。");
    QTest::newRow("not a library")
        << true << QString() << QByteArray("not a module\n") << unloadable;
    QTest::newRow("empty file") << true << QString() << QByteArray() << unloadable;
    QTest::newRow("library without the entry point")
        << true << QStringLiteral(CORVANE_NOT_A_PRINT_MODULE) << QByteArray() << unloadable;
}

void PrintModuleTest::unusableModuleFailsWithItsName()
{
    QFETCH(bool, present);
    QFETCH(QString, copyOf);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("corvane-printing.so"));
    const QString second = dir.filePath(QStringLiteral("lib/corvane-printing.so"));
    if (present) {
        if (!copyOf.isEmpty()) {
            QVERIFY(QFile::copy(copyOf, first));
        } else {
            QFile file(first);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // A broken module where it is looked for first is not passed over for a working one
        // further on: that one may be from another installation.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lib")));
        QVERIFY(QFile::copy(QStringLiteral(CORVANE_PRINT_MODULE), second));
    }

    PrintModule module({first, second});
    const QString wanted =
        present ? expected.arg(QDir::toNativeSeparators(first))
                : expected.arg(QDir::toNativeSeparators(first), QDir::toNativeSeparators(second));
    // Every call tells, the first and those after it, and none crashes.
    for (int call = 0; call < 2; ++call) {
        QString reason;
        QVERIFY(!module.printImage(kImage, &reason));
        QVERIFY2(reason.startsWith(wanted), qPrintable(reason));
    }
    QVERIFY(!module.printImage(kImage, nullptr));
}

QTEST_MAIN(PrintModuleTest)
#include "tst_printmodule.moc"
