#include "modaldriver.h"
#include "savedialog.h"
#include "testfiles.h"

#include <QtTest>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

using namespace corvane;

namespace {

// The names Qt's dialog lists in its current folder, once it has read the folder.
QStringList listedNames(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!view)
        return {};
    QStringList names;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
}

bool touch(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using test::readAll;

// Every entry under `path`, with the contents of its files.
QStringList tree(const QString &path)
{
    QStringList entries;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        entries << entry + u' ' + QString::fromLatin1(readAll(entry).toBase64());
    }
    entries.sort();
    return entries;
}

} // namespace

class SaveDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // First, before any dialog of this process has visited a folder of its own.
    void dialogKeepsNoSettings();
    void filterBecomesFileTypes_data();
    void filterBecomesFileTypes();
    void dialogStartsFromTheFileName();
    void realDialogReturnsTheTypedNameWithoutQuestion();
    void cancelKeepsTheFileName();
    void dialogBlocksItsOwnerOnly();

private:
    QTemporaryDir m_home;
};

void SaveDialogTest::initTestCase()
{
    // A home of the test's own, set before any dialog, since Qt finds its settings folder once.
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    // As the editor does at start.
    keepNoDialogSettings();
}

void SaveDialogTest::filterBecomesFileTypes_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");  // the file types the dialog offers
    QTest::addColumn<QStringList>("listed"); // of the fixture's files, under the first type

    const QStringList bitmaps{"B.BMP", "a.bmp", "c.Bmp"};
    QTest::newRow("the editor's filter")
        << "ビットマップ (*.BMP)|*.bmp|" << QStringList{"ビットマップ (*.BMP)"} << bitmaps;
    QTest::newRow("without the closing bar")
        << "ビットマップ (*.BMP)|*.bmp" << QStringList{"ビットマップ (*.BMP)"} << bitmaps;
    QTest::newRow("two pairs, two patterns")
        << "画像|*.bmp;*.png|すべて|*.*|" << QStringList{"画像", "すべて"}
        << QStringList{"B.BMP", "a.bmp", "c.Bmp", "d.png"};
}

void SaveDialogTest::filterBecomesFileTypes()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, listed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.bmp", "B.BMP", "c.Bmp", "d.png", "e.bmp.txt", "fbmp"})
        QVERIFY(touch(dir.filePath(QLatin1String(name))));

    SaveDialog common;
    common.setFilter(filter);
    common.setFileName(dir.filePath(QStringLiteral("new.bmp")));
    QFileDialog dialog;
    common.configureSaveDialog(dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QStringList offered;
    for (int i = 0; i < types->count(); ++i)
        offered << types->itemText(i);
    QCOMPARE(offered, shown);
    QCOMPARE(types->currentIndex(), 0);
    QTRY_COMPARE(listedNames(dialog), listed);
}

void SaveDialogTest::dialogStartsFromTheFileName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString last = dir.filePath(QStringLiteral("sub/last.bmp"));

    SaveDialog common;
    QCOMPARE(common.fileName(), QString());
    QFileDialog fresh;
    common.configureSaveDialog(fresh);
    auto *name = fresh.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QString());

    common.setFileName(last);
    QFileDialog again;
    common.configureSaveDialog(again);
    QCOMPARE(QDir(again.directory()).canonicalPath(), QDir(dir.filePath("sub")).canonicalPath());
    QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
             QStringLiteral("last.bmp"));
    QCOMPARE(again.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(again.defaultSuffix(), QString());
    QVERIFY(again.testOption(QFileDialog::DontUseNativeDialog));
}

void SaveDialogTest::realDialogReturnsTheTypedNameWithoutQuestion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(touch(dir.filePath(QStringLiteral("existing")), "old"));

    SaveDialog common;
    common.setFilter(QStringLiteral("ビットマップ (*.BMP)|*.bmp|"));
    common.setFileName(dir.filePath(QStringLiteral("start.bmp")));
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // Types an existing name without an extension and presses Enter. A question about
    // replacing the file would be a second modal box: it is recorded, answered No, and the
    // dialog cancelled.
    bool typed = false;
    QStringList questions;
    test::ModalDriver<> driver([&](QWidget &active) {
        QWidget *modal = &active;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            questions << box->text();
            box->done(QMessageBox::No);
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (typed) {
                dialog->reject();
                return;
            }
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (dialog->parentWidget() != &owner || !edit ||
                edit->text() != QStringLiteral("start.bmp")) {
                questions << QStringLiteral("unexpected dialog");
                dialog->reject();
                return;
            }
            edit->setText(QStringLiteral("existing"));
            // Pressed from the event loop, so that the driver runs again inside any box the
            // key opens.
            QMetaObject::invokeMethod(
                edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); }, Qt::QueuedConnection);
            typed = true;
        }
    });

    const bool chosen = common.showSave(&owner);
    QCOMPARE(questions, QStringList());
    QVERIFY(typed);
    QVERIFY(chosen);
    QCOMPARE(common.fileName(), dir.filePath(QStringLiteral("existing")));
}

void SaveDialogTest::cancelKeepsTheFileName()
{
    SaveDialog common;
    common.setFileName(QStringLiteral("/tmp/last.bmp"));
    QStringList initials;
    common.setChooser([&](QWidget *, const QString &initial, const QStringList &) {
        initials << initial;
        return std::optional<QString>();
    });
    QVERIFY(!common.showSave(nullptr));
    QCOMPARE(common.fileName(), QStringLiteral("/tmp/last.bmp"));

    // An empty answer counts as no answer.
    common.setChooser([](QWidget *, const QString &, const QStringList &) {
        return std::optional<QString>(QString());
    });
    QVERIFY(!common.showSave(nullptr));
    QCOMPARE(common.fileName(), QStringLiteral("/tmp/last.bmp"));
    QCOMPARE(initials, QStringList{"/tmp/last.bmp"});
}

void SaveDialogTest::dialogBlocksItsOwnerOnly()
{
    SaveDialog common;
    common.setFilter(QStringLiteral("ビットマップ (*.BMP)|*.bmp|"));
    QWidget owner;
    auto *ownerButton = new QPushButton(QStringLiteral("button"), &owner);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Like the About dialog: a window of its own, with no owner.
    QDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QSignalSpy ownerClicks(ownerButton, &QPushButton::clicked);
    const QPoint onButton = ownerButton->geometry().center();

    // Input goes through the window system's path, where a modal window blocks it.
    bool tried = false;
    test::ModalDriver<QFileDialog> driver([&](QFileDialog &dialog) {
        if (!tried) {
            tried = true;
            QCOMPARE(dialog.windowModality(), Qt::WindowModal);
            QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, onButton);
            QTest::keyClick(about.windowHandle(), Qt::Key_Escape);
        }
        dialog.reject();
    });
    QVERIFY(!common.showSave(&owner));
    QVERIFY(tried);
    QCOMPARE(ownerClicks.count(), 0);
    QVERIFY2(!about.isVisible(), "Escape did not reach the ownerless dialog");

    // Once the save dialog is gone, the owner answers again.
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, onButton);
    QCOMPARE(ownerClicks.count(), 1);
}

void SaveDialogTest::dialogKeepsNoSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // What an earlier run of a Qt program leaves in the home: the dialog's history, with the
    // view state without which Qt ignores it.
    const QString seededFolder = m_home.filePath(QStringLiteral("last-visited"));
    QVERIFY(QDir().mkpath(seededFolder));
    {
        QSettings seed(m_home.filePath(QStringLiteral(".config/QtProject.conf")),
                       QSettings::IniFormat);
        seed.beginGroup(QStringLiteral("FileDialog"));
        const QString url = QUrl::fromLocalFile(seededFolder).toString();
        seed.setValue(QStringLiteral("history"), QStringList{url});
        seed.setValue(QStringLiteral("lastVisited"), url);
        seed.setValue(QStringLiteral("sidebarWidth"), 90);
        QFileSystemModel model;
        QTreeView view;
        view.setModel(&model);
        seed.setValue(QStringLiteral("treeViewHeader"), view.header()->saveState());
    }
    const QStringList homeBefore = tree(m_home.path());

    // Saves twice through the real dialog, starting each time from no file name: the folder
    // that an earlier run visited must show neither at the start nor in the history, and the
    // first save must leave nothing for the second to read.
    SaveDialog common;
    common.setFilter(QStringLiteral("ビットマップ (*.BMP)|*.bmp|"));
    QStringList folders; // where each showing started, and the folders in its history
    test::ModalDriver<QFileDialog> driver([&](QFileDialog &dialog) {
        folders << dialog.directory().path() << dialog.history();
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog.reject();
            return;
        }
        edit->setText(dir.filePath(QStringLiteral("button.bmp")));
        static_cast<QDialog &>(dialog).accept(); // with the checks that Save runs
    });
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QVERIFY(common.showSave(&owner));
    common.setFileName({});
    QVERIFY(common.showSave(&owner));

    QVERIFY(!folders.isEmpty());
    const QString seeded = QDir(seededFolder).canonicalPath();
    for (const QString &folder : std::as_const(folders))
        QVERIFY2(QDir(folder).canonicalPath() != seeded, "the dialog read an earlier run's folder");
    QCOMPARE(tree(m_home.path()), homeBefore);
}

QTEST_MAIN(SaveDialogTest)
#include "tst_savedialog.moc"
