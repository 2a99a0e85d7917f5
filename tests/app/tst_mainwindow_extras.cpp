/*
 * Drives a real TestMainWindow through its preview actions, menu, drag data, shortcuts and
 * accessibility tree, and checks images against ones built directly with composeButtonImage(). A
 * fresh form shows template 11 with the text ABCDE, and several tests change the choices without
 * pressing refreshButton, so the expected picture stays that of the last composition. init() makes
 * a temporary folder and an active window for each test row; cleanup() removes them in the
 * opposite order. answerPngDialog() replaces the user at the PNG dialog with a chooser, while one
 * test steers Qt's own dialog from a timer.
 */
#include "composer.h"
#include "previewexport.h"
#include "testmainwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

// The published corner profile: black pixels at each end of a row, by its distance from the
// nearer edge.
bool inCorner(int x, int y)
{
    // Row 0 has 6 black pixels at each end, x 0 to 5 and x 63 to 68. Row 22 mirrors it, since e is
    // 0 for both.
    constexpr int kBlackAtEachEnd[] = {6, 4, 3, 2, 1, 1};
    const int e = std::min(y, 22 - y);
    // From the sixth row inwards the depth is 0, and then neither x < 0 nor x > 68 can hold for a
    // column of the 69-pixel row.
    const int depth = e < 6 ? kBlackAtEachEnd[e] : 0;
    return x < depth || x > 68 - depth;
}

// Whether the text box takes the key itself, which would keep a shortcut from seeing it.
bool textBoxTakes(QWidget *text, QKeyCombination key)
{
    // A ShortcutOverride event only asks whether the widget wants the key, so the text is not
    // edited. Qt creates such a key event as ignored, so it reads as accepted only if a handler
    // accepted it.
    QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(text, &probe);
    return probe.isAccepted();
}

QString accessibleName(QWidget *widget)
{
    // The interface can be null when Qt has none for the widget; the empty name then fails the
    // caller's comparison instead of crashing the test.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// What the editor adds beside the specified controls: the preview's copy, PNG save and drag,
// the command keys and the names screen readers read.
class MainWindowExtrasTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyGivesTheImageLastComposed();
    void menuOpensFromMouseAndKeys_data();
    void menuOpensFromMouseAndKeys();
    void pngSaveWritesTheImageLastComposed_data();
    void pngSaveWritesTheImageLastComposed();
    void pngDialogHasItsOwnNameAndATransparencyCheck();
    void failedPngSaveTellsOnce();
    void dragCarriesTheImageAndAPngFile();
    void shortcutsPressTheirButtonsWhileTyping_data();
    void shortcutsPressTheirButtonsWhileTyping();
    void templatesAndPreviewHaveNames();

private:
    template <class T> T *control(const char *name) { return m_form->control<T>(name); }
    void click(const char *name) { m_form->click(name); }
    PreviewExport &preview() { return m_form->previewExport(); }
    // Chooses `path` the next time the PNG dialog shows, and records the filters shown.
    void answerPngDialog(const QString &path);

    // Members are destroyed in reverse order, which would remove the folder before the form, so
    // cleanup() resets both explicitly.
    std::unique_ptr<TestMainWindow> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Gains one entry for each time the chooser is asked with the main window as owner, so its
    // length also tells how often the dialog was shown.
    QList<QStringList> m_pngFilters;
};

void MainWindowExtrasTest::initTestCase()
{
    // Ctrl+P prints: with no print server to reach it fails the same way everywhere, and never
    // sends a page anywhere.
    qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + "/corvane-no-cups.sock"));
}

// Qt Test calls this before every data row, not just before every test function, so no row sees
// the choices, messages or files of another.
void MainWindowExtrasTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_form = std::make_unique<TestMainWindow>();
    m_form->show();
    // Shortcuts and the keyboard menu need the window active, as the user's is.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_pngFilters.clear();
}

void MainWindowExtrasTest::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

void MainWindowExtrasTest::answerPngDialog(const QString &path)
{
    // The path is captured by value because the chooser runs later, when the save action is
    // triggered. An owner other than the form is answered with nullopt and nothing is recorded, so
    // a wrongly parented dialog shows up as missing filters and a missing file.
    preview().saveDialog().setChooser(
        [this, path](QWidget *owner, const QString &, const QStringList &filters) {
            if (owner != m_form.get())
                return std::optional<QString>();
            m_pngFilters << filters;
            return std::optional<QString>(path);
        });
}

void MainWindowExtrasTest::copyGivesTheImageLastComposed()
{
    preview().copyAction()->trigger();
    QCOMPARE(rgb32(QApplication::clipboard()->image()),
             rgb32(composeButtonImage(11, QStringLiteral("ABCDE"))));

    // New choices without 更新: the clipboard gets the picture as it was composed.
    click("templateButton3");
    control<QLineEdit>("textEdit")->setText(QStringLiteral("NCC"));
    // Without clearing, the image left by the first copy would satisfy the next comparison even if
    // the second copy did nothing.
    QApplication::clipboard()->clear();
    preview().copyAction()->trigger();
    QCOMPARE(rgb32(QApplication::clipboard()->image()),
             rgb32(composeButtonImage(11, QStringLiteral("ABCDE"))));

    // Only now do template 3 and NCC become the composed picture, and the same copy action must
    // follow.
    click("refreshButton");
    preview().copyAction()->trigger();
    QCOMPARE(rgb32(QApplication::clipboard()->image()),
             rgb32(composeButtonImage(3, QStringLiteral("NCC"))));
    // Copying composes nothing and changes no choice.
    QCOMPARE(m_form->buttonImage(), composeButtonImage(3, QStringLiteral("NCC")));
}

// Each row names a way of asking and whether the preview's menu should answer it; the test
// function branches on the text of "how".
void MainWindowExtrasTest::menuOpensFromMouseAndKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("opens");

    QTest::newRow("right click") << "right click" << true;
    QTest::newRow("Menu key") << "Menu" << true;
    QTest::newRow("Shift+F10") << "Shift+F10" << true;
    QTest::newRow("left click") << "left click" << false;
    QTest::newRow("F10 alone") << "F10" << false;
    // The text box keeps its own menu.
    QTest::newRow("Menu key in the text box") << "Menu in the text box" << false;
}

void MainWindowExtrasTest::menuOpensFromMouseAndKeys()
{
    QFETCH(QString, how);
    QFETCH(bool, opens);

    auto *picture = control<QLabel>("preview");
    // Kept to show at the end that asking for the menu leaves the composed picture alone.
    const QImage before = m_form->buttonImage();
    QMenu *menu = preview().menu();
    QVERIFY(!menu->isVisible());

    if (how == u"right click" || how == u"left click") {
        // Through the window, as the window system delivers it, which makes the menu event.
        QTest::mouseClick(m_form->windowHandle(),
                          how == u"right click" ? Qt::RightButton : Qt::LeftButton, {},
                          picture->mapTo(m_form.get(), QPoint(30, 10)));
    } else if (how == u"Menu in the text box") {
        // If the preview's own menu came up here it is deliberately left open, so that the final
        // visibility check can catch it.
        auto *text = control<QLineEdit>("textEdit");
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Menu);
        // Whatever menu the text box shows is its own; close it.
        if (QWidget *popup = QApplication::activePopupWidget(); popup && popup != menu)
            popup->close();
    } else {
        picture->setFocus(Qt::TabFocusReason);
        // QApplication::focusWidget() reports a widget only while its window is active, which is
        // why init() waits for activation.
        QCOMPARE(QApplication::focusWidget(), picture);
        if (how == u"Menu")
            QTest::keyClick(picture, Qt::Key_Menu);
        else if (how == u"Shift+F10")
            QTest::keyClick(picture, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::keyClick(picture, Qt::Key_F10);
    }

    if (opens) {
        // The menu may open on a later pass of the event loop, so the check retries instead of
        // looking once.
        QTRY_VERIFY(menu->isVisible());
        QStringList items;
        for (const QAction *action : menu->actions())
            items << action->text();
        // Compares the whole list, so an added entry or a changed order fails as well.
        QCOMPARE(items,
                 (QStringList{QStringLiteral("画像をコピー"), QStringLiteral("PNG で保存…")}));
        // It opens over the preview, where it was asked for.
        const QRect onScreen(picture->mapToGlobal(QPoint(0, 0)), picture->size());
        // A popup menu is a top-level window and its pos() is in screen coordinates, so the
        // preview's rectangle is mapped to the screen first.
        QVERIFY(onScreen.contains(menu->pos()));
        menu->close();
    } else {
        // Something that should not happen cannot be waited for, so a late menu gets 50 ms to
        // appear before the check.
        QTest::qWait(50);
        QVERIFY(!menu->isVisible());
    }
    QCOMPARE(m_form->buttonImage(), before);
    QVERIFY(m_form->messages.isEmpty());
}

// The name is both what the chooser returns and the only entry expected in the folder, so an
// extension added or swapped on the way would fail the row.
void MainWindowExtrasTest::pngSaveWritesTheImageLastComposed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("transparent");

    QTest::newRow("plain") << "button.png" << false;
    QTest::newRow("transparent corners") << "clear.png" << true;
    QTest::newRow("no extension, used as given") << "button" << false;
    QTest::newRow("bitmap extension, still PNG") << "button.bmp" << true;
}

void MainWindowExtrasTest::pngSaveWritesTheImageLastComposed()
{
    QFETCH(QString, name);
    QFETCH(bool, transparent);

    // Choices made since the last composition are not what is saved.
    click("templateButton3");
    control<QLineEdit>("textEdit")->setText(QStringLiteral("Q"));
    const QImage composed = rgb32(composeButtonImage(11, QStringLiteral("ABCDE")));

    const QString path = m_dir->filePath(name);
    // The chooser and the corner setting must be in place before the trigger, because saving
    // finishes inside that call and the checks follow at once.
    answerPngDialog(path);
    preview().setTransparentCorners(transparent);
    preview().saveAction()->trigger();

    QVERIFY2(m_form->messages.isEmpty(), qPrintable(m_form->messages.join(u'\n')));
    // One entry means the dialog was shown exactly once, owned by the form.
    QCOMPARE(m_pngFilters,
             QList<QStringList>{QStringList{QStringLiteral("PNG 画像 (*.PNG) (*.png)")}});
    // Hidden files are listed too, so a temporary file left behind by the save would be noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    const QByteArray bytes = readAll(path);
    // The eight-byte PNG signature proves the format whatever the extension, which matters for
    // button.bmp. The hex escape ends at P, as P is no hex digit.
    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    // Converted to a format with alpha so that every pixel can be read the same way, whether or
    // not the file has an alpha channel.
    const QImage saved = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(saved.size(), QSize(69, 23));
    int clear = 0;
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 69; ++x) {
            const QRgb pixel = saved.pixel(x, y);
            // For a cleared pixel only the alpha is checked and its colour is left open.
            // Everywhere else the whole value must match, alpha included, so clearing one pixel
            // too many fails.
            if (transparent && inCorner(x, y)) {
                QCOMPARE(qAlpha(pixel), 0);
                ++clear;
            } else {
                QCOMPARE(pixel, composed.pixel(x, y));
            }
        }
    }
    // One corner holds 6 + 4 + 3 + 2 + 1 + 1 = 17 pixels, and four corners make 68.
    QCOMPARE(clear, transparent ? 68 : 0);

    // 出力 and its dialog are untouched.
    QVERIFY(m_form->saveDialog().fileName().isEmpty());
    QCOMPARE(m_form->buttonImage(), composeButtonImage(11, QStringLiteral("ABCDE")));
}

void MainWindowExtrasTest::pngDialogHasItsOwnNameAndATransparencyCheck()
{
    // Qt's real dialog: the check is there, starts as last confirmed, and counts only when
    // the dialog is accepted.
    const QString first = m_dir->filePath(QStringLiteral("first.png"));
    // One showing of the dialog: the state the check box must start in, the state to set it to,
    // and the path to enter.
    struct Step {
        bool expectChecked;
        bool check;
        QString typed; // empty: cancel
    };
    // The second step expects the tick confirmed in the first, removes it and cancels. The third
    // expects it ticked again, which holds only if the cancelled change was dropped.
    QList<Step> steps{{false, true, first}, {true, false, QString()}, {true, true, QString()}};
    QStringList problems;
    QStringList initialNames;
    QTimer driver;
    // trigger() does not return while the modal dialog is open, so the timer does the user's part
    // from inside the dialog's event loop. The lambda uses the locals by reference; they are
    // declared before the timer and so outlive it.
    connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Later ticks can find the same dialog still closing, and the "driven" mark keeps them
        // from using up the next step on it. The test therefore needs a new dialog object for each
        // showing.
        if (!dialog || steps.isEmpty() || dialog->property("driven").toBool())
            return;
        dialog->setProperty("driven", true);
        const Step step = steps.takeFirst();
        auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("transparentCorners"));
        // Finds the edit by the object name it has in Qt's widget-based dialog; a native dialog
        // would offer no such child.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!check || !edit || !check->isVisible() || check->text() != u"角を透明にする" ||
            check->isChecked() != step.expectChecked) {
            // Problems are collected and checked after trigger() returns. A QVERIFY here would
            // leave only the lambda, with the dialog still open and the test stuck in it.
            problems << QStringLiteral("unexpected dialog");
            dialog->reject();
            return;
        }
        initialNames << edit->text();
        check->setChecked(step.check);
        if (step.typed.isEmpty()) {
            dialog->reject();
            return;
        }
        edit->setText(step.typed);
        // The key press is queued so that this timer handler has returned before Return closes the
        // dialog. With the edit as context, the call is dropped if the edit is gone by then.
        QMetaObject::invokeMethod(
            edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); }, Qt::QueuedConnection);
    });
    driver.start(50);

    preview().saveAction()->trigger();
    QCOMPARE(problems, QStringList());
    QVERIFY(preview().transparentCorners());
    QCOMPARE(preview().saveDialog().fileName(), first);
    const QImage saved = QImage::fromData(readAll(first), "PNG");
    // The corner pixel is cleared while (34, 11), the centre of the 69 by 23 picture, stays
    // opaque.
    QCOMPARE(qAlpha(saved.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(saved.pixel(34, 11)), 255);

    // Unchecked, then cancelled: the check stays as confirmed, the file as written.
    const QByteArray written = readAll(first);
    preview().saveAction()->trigger();
    QVERIFY(preview().transparentCorners());
    preview().saveAction()->trigger();
    QCOMPARE(problems, QStringList());
    // An empty list proves that all three saves showed a dialog.
    QVERIFY(steps.isEmpty());
    QCOMPARE(readAll(first), written);
    // The first showing has no name to offer; later ones offer the file name without its folder.
    QCOMPARE(initialNames, (QStringList{QString(), "first.png", "first.png"}));
    QVERIFY(m_form->saveDialog().fileName().isEmpty());
    QVERIFY(m_form->messages.isEmpty());
}

void MainWindowExtrasTest::failedPngSaveTellsOnce()
{
    const QString path = m_dir->filePath(QStringLiteral("missing/button.png"));
    answerPngDialog(path);
    preview().saveAction()->trigger();
    QCOMPARE(m_form->messages.size(), 1);
    QVERIFY2(m_form->messages.first().contains(QDir::toNativeSeparators(path)),
             qPrintable(m_form->messages.first()));
    // The empty folder shows that the save did not create the missing directory or leave a partial
    // file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void MainWindowExtrasTest::dragCarriesTheImageAndAPngFile()
{
    click("templateButton8");
    control<QLineEdit>("textEdit")->setText(QStringLiteral("WARP"));
    click("refreshButton");
    control<QLineEdit>("textEdit")->setText(QStringLiteral("NOT"));
    const QImage composed = rgb32(composeButtonImage(8, QStringLiteral("WARP")));

    // Runs twice because the first QMimeData is destroyed at the end of its round, and a second
    // drag must still deliver both the image and a readable file.
    for (int drag = 0; drag < 2; ++drag) {
        std::unique_ptr<QMimeData> data(preview().dragData());
        QVERIFY(data->hasImage());
        QCOMPARE(rgb32(qvariant_cast<QImage>(data->imageData())), composed);
        const QList<QUrl> urls = data->urls();
        QCOMPARE(urls.size(), 1);
        QVERIFY(urls.first().isLocalFile());
        const QString file = urls.first().toLocalFile();
        QVERIFY2(file.endsWith(u".png"), qPrintable(file));
        QCOMPARE(rgb32(QImage::fromData(readAll(file), "PNG")), composed);
    }
}

void MainWindowExtrasTest::shortcutsPressTheirButtonsWhileTyping_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("toolTip");
    // The platform's key for the action, which the button takes where the platform has one.
    QTest::addColumn<QKeySequence::StandardKey>("standard");

    // Marks rows without a platform key, for which the test skips the comparison with the button's
    // shortcut.
    const auto none = QKeySequence::UnknownKey;
    QTest::newRow("更新") << "refreshButton" << QKeyCombination(Qt::Key_F5) << "更新 (F5)" << none;
    QTest::newRow("出力") << "saveButton" << (Qt::CTRL | Qt::Key_S) << "出力 (Ctrl+S)"
                          << QKeySequence::Save;
    QTest::newRow("終了") << "quitButton" << (Qt::CTRL | Qt::Key_Q) << "終了 (Ctrl+Q)"
                          << QKeySequence::Quit;
    QTest::newRow("デフォルト") << "defaultTextButton" << (Qt::CTRL | Qt::SHIFT | Qt::Key_D)
                                << "デフォルト (Ctrl+Shift+D)" << none;
    QTest::newRow("印刷") << "printButton" << (Qt::CTRL | Qt::Key_P) << "印刷 (Ctrl+P)"
                          << QKeySequence::Print;
}

void MainWindowExtrasTest::shortcutsPressTheirButtonsWhileTyping()
{
    QFETCH(QString, button);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, toolTip);
    QFETCH(QKeySequence::StandardKey, standard);

    auto *text = control<QLineEdit>("textEdit");
    // The probe sees the text box's own keys.
    QVERIFY(textBoxTakes(text, Qt::CTRL | Qt::Key_A));
    // Checks the precondition: if the text box claimed this key, the shortcut could never fire
    // while typing. The Ctrl+A probe before it shows that the probe can answer yes.
    QVERIFY(!textBoxTakes(text, key));

    auto *pressed = control<QPushButton>(qPrintable(button));
    QCOMPARE(pressed->toolTip(), toolTip);
    if (standard != QKeySequence::UnknownKey && !QKeySequence(standard).isEmpty())
        QCOMPARE(pressed->shortcut(), QKeySequence(standard));
    // QSignalSpy cannot be copied or moved into a vector, hence the pointers. The spies follow the
    // order of kCommandButtons, so one index serves both lists.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (const QString &name : kCommandButtons)
        clicks.push_back(std::make_unique<QSignalSpy>(control<QPushButton>(qPrintable(name)),
                                                      &QPushButton::clicked));
    const qsizetype index = kCommandButtons.indexOf(button);
    QVERIFY(index >= 0);

    text->setFocus();
    text->setText(QStringLiteral("XY"));
    // With the cursor between X and Y, a key that leaked into the box as typing or editing would
    // change the text.
    text->setCursorPosition(1);
    QTest::keyClick(text, key.key(), key.keyboardModifiers());
    QTRY_COMPARE(clicks[index]->count(), 1);
    // Leaves time for a second click or a click on another button to arrive before the counts are
    // compared.
    QTest::qWait(200);
    for (qsizetype i = 0; i < kCommandButtons.size(); ++i)
        QCOMPARE(clicks[i]->count(), i == index ? 1 : 0);
    // The key reached the button and not the text box; デフォルト's own work aside.
    QCOMPARE(text->text(),
             button == u"defaultTextButton" ? QStringLiteral("ABCDE") : QStringLiteral("XY"));
    QCOMPARE(QApplication::focusWidget(), text);
}

void MainWindowExtrasTest::templatesAndPreviewHaveNames()
{
    // In the interface's language, one for each, read once: the picture beside each option
    // button only shows what the button names.
    const QStringList colours{"くすんだ紫", "薄い藤色",   "オレンジ",       "明るい琥珀色",
                              "淡い黄色",   "白",         "くすんだ赤",     "サーモン",
                              "中間の青",   "明るい青紫", "淡いラベンダー", "真っ赤"};
    // Twelve distinct names are needed for the "exactly once" count below, and this also
    // guarantees that colours[i] stays in range.
    QCOMPARE(QSet<QString>(colours.cbegin(), colours.cend()).size(), kTemplateCount);
    for (int i = 0; i < kTemplateCount; ++i) {
        auto *option = control<QRadioButton>(qPrintable(QStringLiteral("templateButton%1").arg(i)));
        QCOMPARE(accessibleName(option), colours[i]);
        // Named, and still without a caption.
        QVERIFY(option->text().isEmpty());
    }
    // What a screen reader meets walking the window: every name, and how often.
    QHash<QString, int> met;
    // A depth-first walk with the list as its stack, so nested groups are reached without
    // recursion.
    QList<QAccessibleInterface *> open{QAccessible::queryAccessibleInterface(m_form.get())};
    QSet<QObject *> pictures;
    while (!open.isEmpty()) {
        QAccessibleInterface *face = open.takeLast();
        ++met[face->text(QAccessible::Name)];
        if (face->object() && face->object()->objectName().startsWith(u"templatePicture"))
            pictures.insert(face->object());
        for (int i = 0; i < face->childCount(); ++i)
            if (QAccessibleInterface *child = face->child(i))
                open.append(child);
    }
    // A picture that repeated its button's name would raise the count to 2.
    for (const QString &colour : colours)
        QVERIFY2(met.value(colour) == 1, qPrintable(colour));
    QVERIFY(pictures.isEmpty());
    // The frame still reads as the group it is, its title as its name.
    QAccessibleInterface *frame =
        QAccessible::queryAccessibleInterface(control<QWidget>("templateGroup"));
    QCOMPARE(frame->role(), QAccessible::Grouping);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("背景"));
    QCOMPARE(frame->childCount(), kTemplateCount);
    // A child's index must lead back to the same child, as assistive tools move in both
    // directions.
    for (int i = 0; i < frame->childCount(); ++i)
        QCOMPARE(frame->indexOfChild(frame->child(i)), i);

    auto *picture = control<QLabel>("preview");
    // Template 11 is the last entry of colours and template 3 is the fourth, which gives the two
    // colour names expected here.
    QCOMPARE(accessibleName(picture), QStringLiteral("出来上がり: 真っ赤「ABCDE」"));
    // The name tells what the preview shows, so it changes with the preview only.
    click("templateButton3");
    control<QLineEdit>("textEdit")->setText(QStringLiteral("NCC"));
    QCOMPARE(accessibleName(picture), QStringLiteral("出来上がり: 真っ赤「ABCDE」"));
    click("refreshButton");
    QCOMPARE(accessibleName(picture), QStringLiteral("出来上がり: 明るい琥珀色「NCC」"));
    control<QLineEdit>("textEdit")->clear();
    click("refreshButton");
    // With no text the quoted part disappears altogether, brackets included.
    QCOMPARE(accessibleName(picture), QStringLiteral("出来上がり: 明るい琥珀色"));
    // No refresh follows, yet the name changes: this button composes the picture itself.
    click("defaultTextButton");
    QCOMPARE(accessibleName(picture), QStringLiteral("出来上がり: 明るい琥珀色「ABCDE」"));
}

QTEST_MAIN(MainWindowExtrasTest)
#include "tst_mainwindow_extras.moc"
