/*
 * Tests CommonDialog on three levels: the setup it gives a QFileDialog, a whole modal save run
 * with simulated typing, and the handling of answers from a replaced chooser. The first two look
 * inside Qt's own widget dialog by the object names of its child widgets, so they depend on the
 * native dialog being off. Temporary folders supply the files that the dialog lists or that a
 * typed name collides with.
 */
#include "commondialog.h"

#include <QtTest>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace corvane;

namespace {

// The names Qt's dialog lists in its current folder, once it has read the folder.
QStringList listedNames(QFileDialog &dialog)
{
    // The name is the one Qt gives the list inside its own dialog; a native dialog has no such
    // child.
    auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!view)
        return {};
    QStringList names;
    // The model is a tree of the file system, so rows are counted under the view's root index,
    // which is the current folder.
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    // Sorting goes by character code, capitals first, so B.BMP comes before a.bmp as in the
    // expected lists.
    names.sort();
    return names;
}

// With no bytes given, write returns 0, which equals the size, so making an empty file counts as
// success.
bool touch(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class CommonDialogTest : public QObject {
    Q_OBJECT
private slots:
    void filterBecomesFileTypes_data();
    void filterBecomesFileTypes();
    void dialogStartsFromTheFileName();
    void realDialogReturnsTheTypedNameWithoutQuestion();
    void cancelKeepsTheFileName();
};

void CommonDialogTest::filterBecomesFileTypes_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");  // the file types the dialog offers
    QTest::addColumn<QStringList>("listed"); // of the fixture's files, under the first type

    // The pattern *.bmp has to match in any letter case.
    const QStringList bitmaps{"B.BMP", "a.bmp", "c.Bmp"};
    QTest::newRow("the editor's filter")
        << "ビットマップ (*.BMP)|*.bmp|" << QStringList{"ビットマップ (*.BMP)"} << bitmaps;
    QTest::newRow("without the closing bar")
        << "ビットマップ (*.BMP)|*.bmp" << QStringList{"ビットマップ (*.BMP)"} << bitmaps;
    // Only the first pair filters the list at the start, so e.bmp.txt and fbmp stay hidden
    // although the second pair would admit e.bmp.txt.
    QTest::newRow("two pairs, two patterns")
        << "画像|*.bmp;*.png|すべて|*.*|" << QStringList{"画像", "すべて"}
        << QStringList{"B.BMP", "a.bmp", "c.Bmp", "d.png"};
}

void CommonDialogTest::filterBecomesFileTypes()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, listed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The last two names catch loose matching: one has .bmp in the middle, the other ends in bmp
    // without a dot.
    for (const char *name : {"a.bmp", "B.BMP", "c.Bmp", "d.png", "e.bmp.txt", "fbmp"})
        QVERIFY(touch(dir.filePath(QLatin1String(name))));

    CommonDialog common;
    common.setFilter(filter);
    // This file does not exist; its path only makes the dialog open in the fixture's folder.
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
    // Qt reads the folder in the background, so the list may be incomplete at first and the
    // comparison is repeated until it holds or times out.
    QTRY_COMPARE(listedNames(dialog), listed);
}

void CommonDialogTest::dialogStartsFromTheFileName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString last = dir.filePath(QStringLiteral("sub/last.bmp"));

    CommonDialog common;
    QCOMPARE(common.fileName(), QString());
    QFileDialog fresh;
    common.configureSaveDialog(fresh);
    auto *name = fresh.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QString());

    common.setFileName(last);
    QFileDialog again;
    common.configureSaveDialog(again);
    // The temporary folder may be reached through a symbolic link, so both paths are resolved
    // before they are compared.
    QCOMPARE(QDir(again.directory()).canonicalPath(), QDir(dir.filePath("sub")).canonicalPath());
    QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
             QStringLiteral("last.bmp"));
    QCOMPARE(again.acceptMode(), QFileDialog::AcceptSave);
    // With no default suffix Qt leaves a name typed without an extension as it is.
    QCOMPARE(again.defaultSuffix(), QString());
    QVERIFY(again.testOption(QFileDialog::DontUseNativeDialog));
}

void CommonDialogTest::realDialogReturnsTheTypedNameWithoutQuestion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(touch(dir.filePath(QStringLiteral("existing")), "old"));

    CommonDialog common;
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
    // showSave blocks in the dialog's own event loop, so the typing has to come from a timer that
    // fires inside that loop.
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            questions << box->text();
            box->done(QMessageBox::No);
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The dialog is still open after the key was pressed, so it is closed here; otherwise
            // showSave would not return.
            if (typed) {
                dialog->reject();
                return;
            }
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // The owner and the starting name can be checked only while the dialog is open.
            if (dialog->parentWidget() != &owner || !edit ||
                edit->text() != QStringLiteral("start.bmp")) {
                // Put in the same list as real questions, so the comparison after showSave fails
                // and prints it.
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
    driver.start(50);

    const bool chosen = common.showSave(&owner);
    // Compared before the flags, so a failure shows the text of the question and not just a false
    // value.
    QCOMPARE(questions, QStringList());
    QVERIFY(typed);
    QVERIFY(chosen);
    QCOMPARE(common.fileName(), dir.filePath(QStringLiteral("existing")));
}

void CommonDialogTest::cancelKeepsTheFileName()
{
    CommonDialog common;
    common.setFileName(QStringLiteral("/tmp/last.bmp"));
    QStringList initials;
    common.setChooser([&](QWidget *, const QString &initial, const QStringList &) {
        initials << initial;
        // An optional without a value stands for a cancelled dialog.
        return std::optional<QString>();
    });
    QVERIFY(!common.showSave(nullptr));
    QCOMPARE(common.fileName(), QStringLiteral("/tmp/last.bmp"));

    // An empty answer counts as no answer.
    common.setChooser([](QWidget *, const QString &, const QStringList &) {
        // This optional does hold a value, an empty string, unlike the one above.
        return std::optional<QString>(QString());
    });
    QVERIFY(!common.showSave(nullptr));
    QCOMPARE(common.fileName(), QStringLiteral("/tmp/last.bmp"));
    // One entry only, because the second chooser records nothing; it shows that the current file
    // name was offered as the starting path.
    QCOMPARE(initials, QStringList{"/tmp/last.bmp"});
}

QTEST_MAIN(CommonDialogTest)
#include "tst_commondialog.moc"
