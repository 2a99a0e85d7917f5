/*
 * Checks a shown TestMainWindow through the object names of its controls: layout, fonts and focus
 * order, and how the chosen template and the text become the composed picture. Widgets are set, a
 * button is clicked, and buttonImage() and the preview label are compared with what
 * composeButtonImage() gives for the same inputs. Choices alone must leave the picture as it is
 * until refreshButton or defaultTextButton is clicked. init() builds a new window for each data
 * row and cleanup() destroys it, so no choice carries over between rows.
 */
#include "composer.h"
#include "testmainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using namespace corvane;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Destroys the window at the end of each row, also after a failed check, so that init() does
    // not meet a window still on screen.
    void cleanup() { m_form.reset(); }

    void startsComposedAndTitled();
    void controlsSitWhereTheFormPutsThem_data();
    void controlsSitWhereTheFormPutsThem();
    void windowKeepsItsClientAreaAndButtons();
    void templatePicturesShowTemplatesInAFlatBorder();
    void textEditHasAJapaneseFontOfItsOwn();
    void focusFollowsTabIndex();
    void enterAndEscapePressNothing();
    void choicesChangeNothingUntilUpdate();
    void defaultRestoresTextAndKeepsTemplate();
    void emptyTextShowsTheBareTemplate();
    void textTakesAtMostFiveCharacters_data();
    void textTakesAtMostFiveCharacters();
    void exitEndsAtOnceButCloseBoxOnlyCloses();

private:
    template <class T> T *control(const char *name) { return m_form->control<T>(name); }
    void click(const char *name) { m_form->click(name); }
    // pixmap() gives the picture the label holds, without its surroundings. It goes through RGB32
    // because images of different formats do not compare equal.
    QImage shownPreview() { return rgb32(control<QLabel>("preview")->pixmap().toImage()); }

    std::unique_ptr<TestMainWindow> m_form;
};

void MainWindowTest::init()
{
    m_form = std::make_unique<TestMainWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void MainWindowTest::startsComposedAndTitled()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Corvane Button Editor"));
    // The program icon, 32 x 32, is the window's icon.
    const QImage icon = QImage(QStringLiteral(":/corvane/icons/corvane.ico"));
    QCOMPARE(icon.size(), QSize(32, 32));
    // The icon is asked for at its own size, so no scaling comes in, and is brought to the format
    // of the resource image, because image equality includes the format.
    QCOMPARE(m_form->windowIcon().pixmap(32, 32).toImage().convertToFormat(icon.format()), icon);
    for (int i = 0; i < kTemplateCount; ++i)
        QCOMPARE(control<QRadioButton>(qPrintable(QStringLiteral("templateButton%1").arg(i)))
                     ->isChecked(),
                 i == 11);
    QCOMPARE(control<QLineEdit>("textEdit")->text(), QStringLiteral("ABCDE"));

    const QImage expected = composeButtonImage(11, QStringLiteral("ABCDE"));
    QCOMPARE(m_form->buttonImage(), expected);
    QCOMPARE(shownPreview(), rgb32(expected));

    const QList<QAction *> menu = m_form->menuBar()->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.first()->objectName(), QStringLiteral("aboutAction"));
    QCOMPARE(menu.first()->text(), QStringLiteral("バージョン"));
    QVERIFY(!menu.first()->menu());
}

// Each row is named after its control. Positions count from the container: preview at (16, 24)
// inside previewGroup at (248, 32) lies at (264, 56) in the client area.
void MainWindowTest::controlsSitWhereTheFormPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    const QString window = QStringLiteral("client");
    QTest::newRow("templateGroup") << "templateGroup" << window << QRect(0, 0, 233, 180) << "背景";
    QTest::newRow("textGroup") << "textGroup" << window << QRect(232, 128, 108, 53)
                               << "文字(Max:5)";
    QTest::newRow("textEdit") << "textEdit"
                              << "textGroup" << QRect(13, 17, 87, 30) << "ABCDE";
    QTest::newRow("previewGroup") << "previewGroup" << window << QRect(248, 32, 112, 65)
                                  << "出来上がり";
    QTest::newRow("preview") << "preview"
                             << "previewGroup" << QRect(16, 24, 69, 23) << "";
    QTest::newRow("refreshButton") << "refreshButton" << window << QRect(0, 184, 103, 48) << "更新";
    QTest::newRow("saveButton") << "saveButton" << window << QRect(104, 184, 103, 48) << "出力";
    QTest::newRow("quitButton") << "quitButton" << window << QRect(208, 232, 103, 48) << "終了";
    QTest::newRow("defaultTextButton")
        << "defaultTextButton" << window << QRect(208, 184, 103, 48) << "デフォルト";
    QTest::newRow("printButton") << "printButton" << window << QRect(0, 232, 103, 48) << "印刷";

    // Buttons 0 to 5 stand in the left column, 6 to 11 in the right. A picture sits 24 pixels
    // right of its button and measures 71 by 25, the 69 by 23 template plus a one-pixel border.
    const int optionLeft[] = {16, 16, 16, 16, 16, 16, 120, 120, 120, 120, 120, 120};
    const int pictureLeft[] = {40, 40, 40, 40, 40, 40, 144, 144, 144, 144, 144, 144};
    const int top[] = {24, 48, 72, 96, 120, 144, 24, 48, 72, 96, 120, 144};
    for (int i = 0; i < kTemplateCount; ++i) {
        const QString option = QStringLiteral("templateButton%1").arg(i);
        const QString picture = QStringLiteral("templatePicture%1").arg(i);
        QTest::newRow(qPrintable(option))
            << option << "templateGroup" << QRect(optionLeft[i], top[i], 17, 22) << "";
        QTest::newRow(qPrintable(picture))
            << picture << "templateGroup" << QRect(pictureLeft[i], top[i], 71, 25) << "";
    }
}

void MainWindowTest::controlsSitWhereTheFormPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    // Looked up as a plain QWidget because the rows mix widget types; the casts below then find
    // the getter that holds the caption.
    QWidget *widget = control<QWidget>(qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), geometry);
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        text = frame->title();
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        text = edit->text();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        text = label->text();
    QCOMPARE(text, caption);
}

void MainWindowTest::windowKeepsItsClientAreaAndButtons()
{
    QWidget *client = m_form->centralWidget();
    QCOMPARE(client->objectName(), QStringLiteral("client"));
    QCOMPARE(client->size(), QSize(363, 286));
    QCOMPARE(client->mapToGlobal(QPoint(0, 0)), QPoint(187, 140));
    // The menu bar lies above the client area, inside the window.
    QCOMPARE(m_form->menuBar()->geometry().bottom() + 1, client->y());

    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // Sizable; the controls keep their places when it grows.
    const QRect update = control<QWidget>("refreshButton")->geometry();
    // Only the width is polled, giving the window system time to apply the resize; 363 + 100 gives
    // 463. After that the button's geometry must equal the copy taken before.
    m_form->resize(m_form->width() + 100, m_form->height() + 80);
    QTRY_COMPARE(m_form->width(), 463);
    QCOMPARE(control<QWidget>("refreshButton")->geometry(), update);
}

void MainWindowTest::templatePicturesShowTemplatesInAFlatBorder()
{
    for (int i = 0; i < kTemplateCount; ++i) {
        auto *picture = control<QLabel>(qPrintable(QStringLiteral("templatePicture%1").arg(i)));
        // grab() renders the whole label with its border, whereas pixmap() would give the inner
        // picture alone.
        const QImage shown = rgb32(picture->grab().toImage());
        QCOMPARE(shown.size(), QSize(71, 25));
        QCOMPARE(shown.copy(1, 1, 69, 23), rgb32(templatePictures()[i]));
        // One corner serves as the reference for all four edges. A raised or sunken frame would
        // draw light and dark edges and fail here.
        const QRgb border = shown.pixel(0, 0);
        for (int x = 0; x < 71; ++x) {
            QCOMPARE(shown.pixel(x, 0), border);
            QCOMPARE(shown.pixel(x, 24), border);
        }
        for (int y = 0; y < 25; ++y) {
            QCOMPARE(shown.pixel(0, y), border);
            QCOMPARE(shown.pixel(70, y), border);
        }
        QCOMPARE(QColor(border), picture->palette().color(QPalette::WindowText));
    }
}

void MainWindowTest::textEditHasAJapaneseFontOfItsOwn()
{
    // The family is read after font matching, so the check is on the face in use and not on the
    // name asked for; either of the two listed faces will do.
    const QFontInfo info(control<QLineEdit>("textEdit")->font());
    const QStringList faces{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")};
    QVERIFY2(faces.contains(info.family()), qPrintable(info.family()));
    QCOMPARE(info.pointSize(), 18);
    QVERIFY(!info.bold());
    // The captions keep the window's font.
    QCOMPARE(control<QWidget>("refreshButton")->font(), m_form->font());
}

void MainWindowTest::focusFollowsTabIndex()
{
    QStringList expected{QStringLiteral("templateButton0"), QStringLiteral("textEdit")};
    // kCommandButtons must name the buttons in tab order, as the comparison below is by position.
    // Template buttons 1 to 11 come only after them, though button 0 opens the chain.
    expected << kCommandButtons;
    for (int i = 1; i < kTemplateCount; ++i)
        expected << QStringLiteral("templateButton%1").arg(i);
    // The preview comes last, so that the keyboard reaches its menu.
    expected << QStringLiteral("preview");

    QStringList chain;
    QWidget *first = control<QWidget>("templateButton0");
    QWidget *w = first;
    do {
        if (w->focusPolicy() != Qt::NoFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    QCOMPARE(chain, expected);

    // The option group is a single stop, entered at the selected option, which stays selected.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("templateButton11"));
    QStringList visited;
    // Eight presses go once round. The start, templateButton11, is the last of its group in the
    // chain, so the preview comes next; templateButton0 is then passed over because the group is
    // entered at its checked button.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(visited,
             (QStringList{"preview", "textEdit", "refreshButton", "saveButton", "quitButton",
                          "defaultTextButton", "printButton", "templateButton11"}));
    QVERIFY(control<QRadioButton>("templateButton11")->isChecked());
}

void MainWindowTest::enterAndEscapePressNothing()
{
    // With template 3 chosen but template 11 still composed, a press that got through to
    // refreshButton or defaultTextButton would change the image, and one on quitButton would raise
    // the count.
    control<QRadioButton>("templateButton3")->setChecked(true);
    const QImage before = m_form->buttonImage();
    for (const char *name : {"refreshButton", "quitButton", "defaultTextButton"}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(control<QWidget>(name), key);
    }
    QTest::keyClick(control<QWidget>("textEdit"), Qt::Key_Return);
    QCOMPARE(m_form->buttonImage(), before);
    QCOMPARE(m_form->exitRequests, 0);
    QVERIFY(m_form->isVisible());
}

void MainWindowTest::choicesChangeNothingUntilUpdate()
{
    const QImage start = m_form->buttonImage();

    // A template picture is only a picture: clicking it selects nothing.
    click("templatePicture4");
    QVERIFY(control<QRadioButton>("templateButton11")->isChecked());
    click("templateButton4");
    QVERIFY(control<QRadioButton>("templateButton4")->isChecked());
    QVERIFY(!control<QRadioButton>("templateButton11")->isChecked());
    auto *text = control<QLineEdit>("textEdit");
    text->clear();
    QTest::keyClicks(text, QStringLiteral("XYZ"));
    QCOMPARE(m_form->buttonImage(), start);
    QCOMPARE(shownPreview(), rgb32(start));

    click("refreshButton");
    const QImage expected = composeButtonImage(4, QStringLiteral("XYZ"));
    QCOMPARE(m_form->buttonImage(), expected);
    QCOMPARE(shownPreview(), rgb32(expected));
}

void MainWindowTest::defaultRestoresTextAndKeepsTemplate()
{
    click("templateButton6");
    auto *text = control<QLineEdit>("textEdit");
    // Once this is composed the picture shows XY, so the match below can only come from
    // defaultTextButton composing anew, not from a picture left over.
    text->setText(QStringLiteral("XY"));
    click("refreshButton");
    click("defaultTextButton");
    QCOMPARE(text->text(), QStringLiteral("ABCDE"));
    QVERIFY(control<QRadioButton>("templateButton6")->isChecked());
    QCOMPARE(m_form->buttonImage(), composeButtonImage(6, QStringLiteral("ABCDE")));
    QCOMPARE(shownPreview(), rgb32(composeButtonImage(6, QStringLiteral("ABCDE"))));
}

void MainWindowTest::emptyTextShowsTheBareTemplate()
{
    click("templateButton5");
    control<QLineEdit>("textEdit")->clear();
    click("refreshButton");
    // With no text nothing is drawn over the template, so the composed pixels must equal the
    // template's.
    QCOMPARE(rgb32(m_form->buttonImage()), rgb32(templatePictures()[5]));
    QCOMPARE(shownPreview(), rgb32(templatePictures()[5]));
}

void MainWindowTest::textTakesAtMostFiveCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selected"); // characters selected from the cursor on
    QTest::addColumn<bool>("paste");   // pasted from the clipboard, or else typed
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Two UTF-16 units but one code point, so five of them have size 10 and still fit.
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("sixth typed at the end") << "ABCDE" << 5 << 0 << false << "F"
                                            << "ABCDE";
    QTest::newRow("sixth typed at the start") << "ABCDE" << 0 << 0 << false << "F"
                                              << "ABCDE";
    QTest::newRow("typing stops at five") << "AB" << 2 << 0 << false << "CDEFG"
                                          << "ABCDE";
    QTest::newRow("typing over a selection") << "ABCDE" << 1 << 2 << false << "xyz"
                                             << "AxyDE";
    QTest::newRow("long paste into an empty box") << "" << 0 << 0 << true << "123456789"
                                                  << "12345";
    QTest::newRow("paste in the middle") << "ABC" << 1 << 0 << true << "xyz"
                                         << "AxyBC";
    QTest::newRow("paste over a selection") << "ABCDE" << 1 << 2 << true << "WXYZ"
                                            << "AWXDE";
    QTest::newRow("paste into a full box") << "ABCDE" << 2 << 0 << true << "xy"
                                           << "ABCDE";
    QTest::newRow("pairs count once")
        << "" << 0 << 0 << true << smile.repeated(7) << smile.repeated(5);
    QTest::newRow("a pair fits as the fifth")
        << "ABCD" << 4 << 0 << true << smile << "ABCD" + smile;
    QTest::newRow("a pair is never split")
        << "ABC" << 3 << 0 << true << "x" + smile + smile << "ABCx" + smile;
    // Control characters draw as slivers: dropped when pasted, as when typed.
    QTest::newRow("pasted tab") << "AB" << 1 << 0 << true << "\t"
                                << "AB";
    QTest::newRow("pasted tab between letters") << "" << 0 << 0 << true << "X\tY"
                                                << "XY";
    // The literal is split because a hex escape takes in all hex digits that follow: \x7f3 in one
    // piece would be a single escape. The controls must go before counting: the first five of
    // these eleven characters hold only the digits 1 and 2, yet all five digits are expected.
    QTest::newRow("pasted controls do not count") << "" << 0 << 0 << true
                                                  << "1\r\n2\x7f"
                                                     "3\x1b"
                                                     "4\u0085"
                                                     "5\x01"
                                                  << "12345";
    // The keys go straight to the edit box: the tab leaves no character, and the C that follows
    // still arrives.
    QTest::newRow("typed tab") << "AB" << 2 << 0 << false << "\tC"
                               << "ABC";
    // The joiner U+200D is a format character, not a control character, so it stays and counts:
    // three code points in all.
    QTest::newRow("pasted joiner and emoji stay")
        << "" << 0 << 0 << true << smile + "\u200D" + smile << smile + "\u200D" + smile;
}

void MainWindowTest::textTakesAtMostFiveCharacters()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(int, selected);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    auto *text = control<QLineEdit>("textEdit");
    text->setText(start);
    text->setFocus();
    // setText() leaves the cursor at the end, so the position is set afterwards. A zero count
    // takes the other branch, since it means a bare cursor without a selection.
    if (selected > 0)
        text->setSelection(cursor, selected);
    else
        text->setCursorPosition(cursor);
    if (paste) {
        QApplication::clipboard()->setText(input);
        text->paste();
    } else {
        QTest::keyClicks(text, input);
    }
    QCOMPARE(text->text(), expected);
    QVERIFY(codePointCount(text->text()) <= 5);
    // What followed the selection must still stand behind the cursor. For ABCDE with BC replaced
    // by WX the tail is 5 - 1 - 2 = 2 long, so the cursor belongs at 5 - 2 = 3. Both sides are
    // UTF-16 positions. Typed rows and rows whose text did not change are left out, and the int
    // cast gives QCOMPARE two equal types.
    if (paste && !input.isEmpty() && text->text() != start)
        QCOMPARE(text->cursorPosition(), int(expected.size() - (start.size() - cursor - selected)));
}

void MainWindowTest::exitEndsAtOnceButCloseBoxOnlyCloses()
{
    click("quitButton");
    QCOMPARE(m_form->exitRequests, 1);

    // The close box asks nothing and does not end the program itself: the program ends
    // because no window of it remains.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // The close waits for exec() to run, since a quit requested with no loop running is lost.
    // Naming the window as context drops the call if the window is already gone.
    QTimer::singleShot(0, m_form.get(), [this] { QVERIFY(m_form->close()); });
    // After five seconds the loop would end with 99, which turns a window that fails to end the
    // program into a failed comparison instead of a hang.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->exitRequests, 1);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
