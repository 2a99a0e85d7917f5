/*
 * Presses the save and print buttons of a real TestMainWindow and checks the files, messages and
 * dialog state that result. Paths queued in m_form->answers stand for the user's choices, taken in
 * order, and a showing with no answer left counts as cancelled. Written files are compared byte
 * for byte with encodeImage() applied to the composed picture, and folder listings reveal anything
 * extra. Each test row gets its own form and temporary folder from init(), so answers and messages
 * never carry over.
 */
#include "composer.h"
#include "imageformat.h"
#include "testmainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

using namespace corvane;

// What 出力 and 印刷 do with the button image: the file, the dialog's state, the failures.
class MainWindowOutputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportWritesTheImageLastComposed();
    void exportUsesTheNameAsGiven_data();
    void exportUsesTheNameAsGiven();
    void dialogStartsFromThePathChosenLast();
    void cancelledDialogWritesNothing();
    void failedExportTellsOnceAndKeepsFiles_data();
    void failedExportTellsOnceAndKeepsFiles();
    void failedPrintTellsOnce();

private:
    template <class T> T *control(const char *name) { return m_form->control<T>(name); }
    void click(const char *name) { m_form->click(name); }

    std::unique_ptr<TestMainWindow> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void MainWindowOutputTest::initTestCase()
{
    // No print server to reach, so printing fails the same way wherever the tests run and
    // never sends a page anywhere.
    qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + "/corvane-no-cups.sock"));
}

void MainWindowOutputTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_form = std::make_unique<TestMainWindow>();
    m_form->show();
    // Being exposed is enough here, since these tests click buttons and send no keys that would
    // need an active window.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void MainWindowOutputTest::cleanup()
{
    // The form goes first, so the folder is removed only after the window that wrote into it.
    m_form.reset();
    m_dir.reset();
}

void MainWindowOutputTest::exportWritesTheImageLastComposed()
{
    // Taken before the choices change, so it holds template 11 with ABCDE, the picture the export
    // must still write.
    const QImage composed = m_form->buttonImage();
    click("templateButton3");
    control<QLineEdit>("textEdit")->setText(QStringLiteral("Q"));

    const QString path = m_dir->filePath(QStringLiteral("button.bmp"));
    m_form->answers << path;
    click("saveButton");

    QCOMPARE(m_form->saveDialog().filter(), QStringLiteral("ビットマップ (*.BMP)|*.bmp|"));
    // A single entry shows that one click opened one dialog, with the form as its owner.
    QCOMPARE(m_form->dialogOwners, QList<QWidget *>{m_form.get()});
    QVERIFY(m_form->messages.isEmpty());
    const QByteArray bytes = readAll(path);
    // Matches a 24-bit bitmap of 69 by 23 pixels: 69 * 3 = 207 bytes a row, padded to 208, times
    // 23 is 4784, plus 54 bytes of headers.
    QCOMPARE(bytes.size(), 4838);
    QCOMPARE(bytes, encodeImage(composeButtonImage(11, QStringLiteral("ABCDE")), ImageFormat::Bmp));
    // Decoding with Qt checks the file independently of encodeImage(), which the line before
    // relies on.
    QCOMPARE(rgb32(QImage::fromData(bytes, "BMP")), rgb32(composed));
    // Exporting touches neither the preview nor the choices.
    QCOMPARE(m_form->buttonImage(), composed);
    QVERIFY(control<QRadioButton>("templateButton3")->isChecked());
    QCOMPARE(control<QLineEdit>("textEdit")->text(), QStringLiteral("Q"));

    // A second export with no composition between gives the same file.
    const QString second = m_dir->filePath(QStringLiteral("second.bmp"));
    m_form->answers << second;
    click("saveButton");
    QCOMPARE(readAll(second), bytes);
}

void MainWindowOutputTest::exportUsesTheNameAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing"); // empty: no file of that name yet

    QTest::newRow("no extension") << "button" << QByteArray();
    // The extension does not choose the format: the content expected for every row is a bitmap.
    QTest::newRow("another extension") << "button.png" << QByteArray();
    QTest::newRow("capital extension") << "BUTTON.BMP" << QByteArray();
    // The 10000 old bytes are longer than the new file, so a write that failed to cut the file
    // would leave a tail and break the comparison.
    QTest::newRow("existing file replaced") << "old.bmp" << QByteArray(10000, 'x');
}

void MainWindowOutputTest::exportUsesTheNameAsGiven()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);

    const QString path = m_dir->filePath(name);
    if (!existing.isEmpty())
        QVERIFY(writeAll(path, existing));
    m_form->answers << path;
    click("saveButton");

    QVERIFY(m_form->messages.isEmpty());
    QCOMPARE(readAll(path), encodeImage(m_form->buttonImage(), ImageFormat::Bmp));
    // A single entry with the given name shows that no extension was added and no temporary file
    // stayed behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void MainWindowOutputTest::dialogStartsFromThePathChosenLast()
{
    const QString first = m_dir->filePath(QStringLiteral("first.bmp"));
    const QString second = m_dir->filePath(QStringLiteral("second.bmp"));
    m_form->answers << first << std::nullopt << second;
    // The fourth click has no answer and is cancelled; it is there to show where the dialog starts
    // after the second path was chosen.
    for (int i = 0; i < 4; ++i)
        click("saveButton");

    // Traced: the first showing starts empty and takes first; the second starts at first and is
    // cancelled; the third therefore still starts at first and takes second; the fourth starts at
    // second.
    QCOMPARE(m_form->initialPaths, (QStringList{QString(), first, first, second}));
    QCOMPARE(m_form->saveDialog().fileName(), second);
    // Every showing offers the one file type.
    for (const QStringList &filters : std::as_const(m_form->shownFilters))
        QCOMPARE(filters, m_form->saveDialog().nameFilters());
}

void MainWindowOutputTest::cancelledDialogWritesNothing()
{
    // Cancelled before any file was chosen: no write to an empty name, no message.
    click("saveButton");
    QVERIFY(m_form->messages.isEmpty());
    QVERIFY(m_form->saveDialog().fileName().isEmpty());

    const QString path = m_dir->filePath(QStringLiteral("kept.bmp"));
    m_form->answers << path;
    click("saveButton");
    const QByteArray written = readAll(path);
    // Guards the later comparison, which two empty reads would also pass.
    QVERIFY(!written.isEmpty());

    // Cancelled after a file was chosen: that file is not written again.
    click("templateButton0");
    // Composes a different picture, so that a mistaken write to the old path would change its
    // bytes and be seen.
    click("refreshButton");
    click("saveButton");
    QCOMPARE(readAll(path), written);
    QCOMPARE(m_form->saveDialog().fileName(), path);
    QVERIFY(m_form->messages.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.bmp"});
}

void MainWindowOutputTest::failedExportTellsOnceAndKeepsFiles_data()
{
    // A trailing slash asks for a folder, any other text for a file with its parent folders, and
    // an empty string for nothing.
    QTest::addColumn<QString>("setup"); // what the temporary folder holds
    QTest::addColumn<QString>("name");  // the chosen name inside it
    QTest::addColumn<QString>("kept");  // a file that must stay as it was

    QTest::newRow("missing folder") << ""
                                    << "missing/button.bmp"
                                    << "";
    QTest::newRow("name is a folder") << "folder/"
                                      << "folder"
                                      << "";
    QTest::newRow("folder is a file") << "plain.txt"
                                      << "plain.txt/button.bmp"
                                      << "plain.txt";
    QTest::newRow("read-only folder") << "locked/button.bmp"
                                      << "locked/button.bmp"
                                      << "locked/button.bmp";
}

void MainWindowOutputTest::failedExportTellsOnceAndKeepsFiles()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QString, kept);

    const QByteArray original("an earlier file");
    QDir dir(m_dir->path());
    if (setup.endsWith(u'/')) {
        QVERIFY(dir.mkpath(setup));
    } else if (!setup.isEmpty()) {
        // Creates the parent folder; for plain.txt that is the temporary folder itself, and
        // mkpath() also succeeds on one that exists.
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(setup)).path()));
        QVERIFY(writeAll(dir.filePath(setup), original));
    }
    if (QTest::currentDataTag() == QLatin1String("read-only folder")) {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // Must follow the writing of the earlier file, which needs the write permission removed
        // here. Read and execute remain, so the test can still list the folder and read the file.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                      QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto listing = [&] {
        QStringList all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        // QDirIterator promises no order, so the list is sorted to make two listings comparable.
        all.sort();
        return all;
    };
    const QStringList before = listing();

    const QString path = dir.filePath(name);
    m_form->answers << path;
    click("saveButton");

    QCOMPARE(m_form->messages.size(), 1);
    QVERIFY2(m_form->messages.first().contains(QDir::toNativeSeparators(path)),
             qPrintable(m_form->messages.first()));
    // Covers subfolders and hidden entries, so neither a created "missing" folder nor a leftover
    // temporary file can slip through.
    QCOMPARE(listing(), before);
    if (!kept.isEmpty())
        QCOMPARE(readAll(dir.filePath(kept)), original);

    // The program goes on: the next export works.
    const QString good = dir.filePath(QStringLiteral("good.bmp"));
    m_form->answers << good;
    click("saveButton");
    // Still one message: the successful export adds none, and the earlier failure is not reported
    // again.
    QCOMPARE(m_form->messages.size(), 1);
    QCOMPARE(readAll(good), encodeImage(m_form->buttonImage(), ImageFormat::Bmp));

    if (QTest::currentDataTag() == QLatin1String("read-only folder"))
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void MainWindowOutputTest::failedPrintTellsOnce()
{
    const QImage before = m_form->buttonImage();
    // Relies on initTestCase() having pointed CUPS_SERVER at a socket path where no server is
    // expected, which makes the failure repeatable.
    click("printButton");
    // The print service is down, not the printer missing.
    QCOMPARE(m_form->messages,
             QStringList{QStringLiteral("印刷できませんでした。\n印刷サービスに接続できません。")});
    QCOMPARE(m_form->buttonImage(), before);
}

QTEST_MAIN(MainWindowOutputTest)
#include "tst_mainwindow_output.moc"
