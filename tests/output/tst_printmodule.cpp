#include "printmodule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using corvane::PrintFailure;
using corvane::PrintModule;
using corvane::PrintProblem;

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
        const std::optional<PrintFailure> failure = module.printImage(kImage);
        QVERIFY(failure);
        QCOMPARE(int(failure->problem), int(PrintProblem::ServiceUnreachable));
    }
}

void PrintModuleTest::unusableModuleFailsWithItsName_data()
{
    QTest::addColumn<bool>("present");     // whether a file lies where the module is looked for
    QTest::addColumn<QString>("copyOf");   // that file is a copy of this one, or else
    QTest::addColumn<QByteArray>("bytes"); // holds these bytes
    QTest::addColumn<PrintProblem>("problem");

    QTest::newRow("missing") << false << QString() << QByteArray() << PrintProblem::ModuleNotFound;
    QTest::newRow("not a library")
        << true << QString() << QByteArray("not a module\n") << PrintProblem::ModuleNotLoaded;
    QTest::newRow("empty file") << true << QString() << QByteArray()
                                << PrintProblem::ModuleNotLoaded;
    QTest::newRow("library without the entry point")
        << true << QStringLiteral(CORVANE_NOT_A_PRINT_MODULE) << QByteArray()
        << PrintProblem::EntryPointMissing;
}

void PrintModuleTest::unusableModuleFailsWithItsName()
{
    QFETCH(bool, present);
    QFETCH(QString, copyOf);
    QFETCH(QByteArray, bytes);
    QFETCH(PrintProblem, problem);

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
    // Every call tells, the first and those after it, and none crashes.
    for (int call = 0; call < 2; ++call) {
        const std::optional<PrintFailure> failure = module.printImage(kImage);
        QVERIFY(failure);
        QCOMPARE(int(failure->problem), int(problem));
        // The broken module is named, or every place a missing one was looked for.
        QCOMPARE(failure->name, present ? first : QString());
        QCOMPARE(failure->searched, present ? QStringList() : QStringList({first, second}));
        if (problem == PrintProblem::ModuleNotLoaded)
            QVERIFY(!failure->detail.isEmpty());
    }
}

QTEST_MAIN(PrintModuleTest)
#include "tst_printmodule.moc"
