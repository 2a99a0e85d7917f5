/*
 * Drives a shown Form1 through its named child controls, as a user would, and checks the outcome
 * against composeButtonImage(), templatePictures() and encodeBmp(). TestForm1 answers the save
 * dialog from a queue and only records messages and exit requests. QtTest calls init() and
 * cleanup() around each data row, so a form and its temporary folder serve one row. A function
 * ending in _data fills the table that the test of the same name fetches from. The tests change
 * choices, click a button, then compare buttonImage(), the preview label or the files written.
 */
#include "bmpwriter.h"
#include "composer.h"
#include "form1.h"

#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <unistd.h>

using namespace corvane;

namespace {

// Form1 with its exit and its message boxes observed instead of acted on, and a chooser
// that answers the save dialog with whatever the test has put in `answers`.
class TestForm1 : public Form1 {
public:
    // The chooser captures this, so the form must stay at one address; m_form holds it on the
    // heap. The three record lists grow together, also for a cancelled showing, so index i in each
    // belongs to the same showing.
    TestForm1()
    {
        commonDialog1().setChooser(
            [this](QWidget *owner, const QString &initial, const QStringList &filters) {
                dialogOwners << owner;
                initialPaths << initial;
                shownFilters << filters;
                // An empty queue counts as a cancel, so a test that wants a cancelled dialog need
                // not queue anything.
                if (answers.isEmpty())
                    return std::optional<QString>();
                return answers.takeFirst();
            });
    }

    QList<std::optional<QString>> answers;
    QList<QWidget *> dialogOwners;
    QStringList initialPaths;
    QList<QStringList> shownFilters;
    QStringList messages;
    int exitRequests = 0;

protected:
    void requestExit() override { ++exitRequests; }
    void showMessage(const QString &text) override { messages << text; }
};

// QImage equality also compares the pixel format, and a picture that has been through a pixmap may
// come back in another one. Bring both sides to this format before comparing what is shown.
QImage rgb32(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. Callers compare with content known to be non-empty, which makes a missing file fail the
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// QtTest runs the private slots in the order declared, except for the reserved names: initTestCase
// once at the start, init and cleanup around each data row, and the _data functions before their
// tests.
class Form1Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsComposedAndTitled();
    void controlsSitWhereTheFormPutsThem_data();
    void controlsSitWhereTheFormPutsThem();
    void windowKeepsItsClientAreaAndButtons();
    void templatePicturesShowTemplatesInAFlatBorder();
    void text1HasAJapaneseFontOfItsOwn();
    void focusFollowsTabIndex();
    void enterAndEscapePressNothing();
    void choicesChangeNothingUntilUpdate();
    void defaultRestoresTextAndKeepsTemplate();
    void emptyTextShowsTheBareTemplate();
    void textTakesAtMostFiveCharacters_data();
    void textTakesAtMostFiveCharacters();
    void exportWritesTheImageLastComposed();
    void exportUsesTheNameAsGiven_data();
    void exportUsesTheNameAsGiven();
    void dialogStartsFromThePathChosenLast();
    void cancelledDialogWritesNothing();
    void failedExportTellsOnceAndKeepsFiles_data();
    void failedExportTellsOnceAndKeepsFiles();
    void failedPrintTellsOnce();
    void exitEndsAtOnceButCloseBoxOnlyCloses();

private:
    // Searches the whole widget tree by object name and type. A missing name, or one that belongs
    // to a widget of another type, aborts the whole run, so callers use the pointer without a null
    // check.
    template <class T> T *control(const char *name)
    {
        T *widget = m_form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    QImage shownPreview() { return rgb32(control<QLabel>("Picture1")->pixmap().toImage()); }
    void click(const char *name) { QTest::mouseClick(control<QWidget>(name), Qt::LeftButton); }

    std::unique_ptr<TestForm1> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void Form1Test::initTestCase()
{
    // No print server to reach, so printing fails the same way wherever the tests run and
    // never sends a page anywhere.
    qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + "/corvane-no-cups.sock"));
}

// A failed check here makes QtTest skip the test body, so tests may rely on a usable folder and a
// window that is on screen.
void Form1Test::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_form = std::make_unique<TestForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void Form1Test::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

void Form1Test::startsComposedAndTitled()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Corvane Button Editor"));
    for (int i = 0; i < kTemplateCount; ++i)
        QCOMPARE(
            control<QRadioButton>(qPrintable(QStringLiteral("Option1_%1").arg(i)))->isChecked(),
            i == 11);
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("ABCDE"));

    const QImage expected = composeButtonImage(11, QStringLiteral("ABCDE"));
    QCOMPARE(m_form->buttonImage(), expected);
    QCOMPARE(shownPreview(), rgb32(expected));

    const QList<QAction *> menu = m_form->menuBar()->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.first()->objectName(), QStringLiteral("ver"));
    QCOMPARE(menu.first()->text(), QStringLiteral("バージョン"));
    QVERIFY(!menu.first()->menu());
}

void Form1Test::controlsSitWhereTheFormPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    const QString window = QStringLiteral("client");
    QTest::newRow("Frame1") << "Frame1" << window << QRect(0, 0, 233, 180) << "背景";
    QTest::newRow("Frame2") << "Frame2" << window << QRect(232, 128, 108, 53) << "文字(Max:5)";
    QTest::newRow("Text1") << "Text1"
                           << "Frame2" << QRect(13, 17, 87, 30) << "ABCDE";
    QTest::newRow("Frame6") << "Frame6" << window << QRect(248, 32, 112, 65) << "出来上がり";
    QTest::newRow("Picture1") << "Picture1"
                              << "Frame6" << QRect(16, 24, 69, 23) << "";
    QTest::newRow("Command1") << "Command1" << window << QRect(0, 184, 103, 48) << "更新";
    QTest::newRow("Command2") << "Command2" << window << QRect(104, 184, 103, 48) << "出力";
    QTest::newRow("Command3") << "Command3" << window << QRect(208, 232, 103, 48) << "終了";
    QTest::newRow("Command4") << "Command4" << window << QRect(208, 184, 103, 48) << "デフォルト";
    QTest::newRow("Command5") << "Command5" << window << QRect(0, 232, 103, 48) << "印刷";

    // Indexes 0 to 5 form the left column and 6 to 11 the right one. Index 7, for example, has its
    // option at (120, 48) and its picture at (144, 48). Pictures are 25 high at steps of 24, so
    // neighbours in a column share one pixel row.
    const int optionLeft[] = {16, 16, 16, 16, 16, 16, 120, 120, 120, 120, 120, 120};
    const int pictureLeft[] = {40, 40, 40, 40, 40, 40, 144, 144, 144, 144, 144, 144};
    const int top[] = {24, 48, 72, 96, 120, 144, 24, 48, 72, 96, 120, 144};
    for (int i = 0; i < kTemplateCount; ++i) {
        const QString option = QStringLiteral("Option1_%1").arg(i);
        const QString picture = QStringLiteral("Picture2_%1").arg(i);
        QTest::newRow(qPrintable(option))
            << option << "Frame1" << QRect(optionLeft[i], top[i], 17, 22) << "";
        QTest::newRow(qPrintable(picture))
            << picture << "Frame1" << QRect(pictureLeft[i], top[i], 71, 25) << "";
    }
}

void Form1Test::controlsSitWhereTheFormPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    QWidget *widget = control<QWidget>(qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), geometry);
    // Each widget kind keeps its caption behind a different getter. A kind not listed leaves the
    // text empty and so passes only where an empty caption is expected.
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

void Form1Test::windowKeepsItsClientAreaAndButtons()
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
    const QRect update = control<QWidget>("Command1")->geometry();
    m_form->resize(m_form->width() + 100, m_form->height() + 80);
    // The window system may apply a resize later, so the width is polled. The window is as wide as
    // its client area: 363 + 100 = 463.
    QTRY_COMPARE(m_form->width(), 463);
    QCOMPARE(control<QWidget>("Command1")->geometry(), update);
}

void Form1Test::templatePicturesShowTemplatesInAFlatBorder()
{
    for (int i = 0; i < kTemplateCount; ++i) {
        auto *picture = control<QLabel>(qPrintable(QStringLiteral("Picture2_%1").arg(i)));
        const QImage shown = rgb32(picture->grab().toImage());
        QCOMPARE(shown.size(), QSize(71, 25));
        // The border is one pixel on each side: 1 + 69 + 1 = 71 across and 1 + 23 + 1 = 25 down.
        // What lies inside must be the template pixel for pixel, neither scaled nor shifted.
        QCOMPARE(shown.copy(1, 1, 69, 23), rgb32(templatePictures()[i]));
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

void Form1Test::text1HasAJapaneseFontOfItsOwn()
{
    // QFontInfo tells which font was really matched, while QFont would only repeat the request.
    // Two faces are accepted because which one is installed depends on the machine.
    const QFontInfo info(control<QLineEdit>("Text1")->font());
    const QStringList faces{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")};
    QVERIFY2(faces.contains(info.family()), qPrintable(info.family()));
    QCOMPARE(info.pointSize(), 18);
    QVERIFY(!info.bold());
    // The captions keep the window's font.
    QCOMPARE(control<QWidget>("Command1")->font(), m_form->font());
}

void Form1Test::focusFollowsTabIndex()
{
    QStringList expected{QStringLiteral("Option1_0"), QStringLiteral("Text1")};
    for (int i = 1; i <= 5; ++i)
        expected << QStringLiteral("Command%1").arg(i);
    for (int i = 1; i < kTemplateCount; ++i)
        expected << QStringLiteral("Option1_%1").arg(i);

    QStringList chain;
    QWidget *first = control<QWidget>("Option1_0");
    QWidget *w = first;
    // The chain is a ring, so the walk ends on coming back to its start. Testing at the end lets
    // the first widget be added.
    do {
        if (w->focusPolicy() != Qt::NoFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    QCOMPARE(chain, expected);

    // The option group is a single stop, entered at the selected option, which stays selected.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("Option1_11"));
    QStringList visited;
    // Seven presses make one full round: the text box, five command buttons and back to the group.
    // Option1_0 stands before Text1 in the chain but is passed over, as the group is entered at
    // Option1_11.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"Text1", "Command1", "Command2", "Command3", "Command4",
                                   "Command5", "Option1_11"}));
    QVERIFY(control<QRadioButton>("Option1_11")->isChecked());
}

void Form1Test::enterAndEscapePressNothing()
{
    // Leaves a choice that is not composed yet. Without it a press of Command1 or Command4 would
    // compose the same picture again and go unnoticed.
    control<QRadioButton>("Option1_3")->setChecked(true);
    const QImage before = m_form->buttonImage();
    for (const char *name : {"Command1", "Command3", "Command4"}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(control<QWidget>(name), key);
    }
    QTest::keyClick(control<QWidget>("Text1"), Qt::Key_Return);
    QCOMPARE(m_form->buttonImage(), before);
    QCOMPARE(m_form->exitRequests, 0);
    QVERIFY(m_form->isVisible());
}

void Form1Test::choicesChangeNothingUntilUpdate()
{
    const QImage start = m_form->buttonImage();

    // A template picture is only a picture: clicking it selects nothing.
    click("Picture2_4");
    QVERIFY(control<QRadioButton>("Option1_11")->isChecked());
    click("Option1_4");
    QVERIFY(control<QRadioButton>("Option1_4")->isChecked());
    QVERIFY(!control<QRadioButton>("Option1_11")->isChecked());
    auto *text = control<QLineEdit>("Text1");
    text->clear();
    QTest::keyClicks(text, QStringLiteral("XYZ"));
    QCOMPARE(m_form->buttonImage(), start);
    QCOMPARE(shownPreview(), rgb32(start));

    click("Command1");
    const QImage expected = composeButtonImage(4, QStringLiteral("XYZ"));
    QCOMPARE(m_form->buttonImage(), expected);
    QCOMPARE(shownPreview(), rgb32(expected));
}

void Form1Test::defaultRestoresTextAndKeepsTemplate()
{
    click("Option1_6");
    auto *text = control<QLineEdit>("Text1");
    // Composing XY first gives a picture that differs from the default one, so the later
    // comparison proves that Command4 both resets the text and composes again, without a click on
    // Command1.
    text->setText(QStringLiteral("XY"));
    click("Command1");
    click("Command4");
    QCOMPARE(text->text(), QStringLiteral("ABCDE"));
    QVERIFY(control<QRadioButton>("Option1_6")->isChecked());
    QCOMPARE(m_form->buttonImage(), composeButtonImage(6, QStringLiteral("ABCDE")));
    QCOMPARE(shownPreview(), rgb32(composeButtonImage(6, QStringLiteral("ABCDE"))));
}

void Form1Test::emptyTextShowsTheBareTemplate()
{
    click("Option1_5");
    control<QLineEdit>("Text1")->clear();
    click("Command1");
    QCOMPARE(rgb32(m_form->buttonImage()), rgb32(templatePictures()[5]));
    QCOMPARE(shownPreview(), rgb32(templatePictures()[5]));
}

// The limit applies to the resulting text: of the input, only the part that fits beside the
// unselected text is kept. Keys arrive one at a time while a paste arrives whole, so both ways
// have rows.
void Form1Test::textTakesAtMostFiveCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selected"); // characters selected from the cursor on
    QTest::addColumn<bool>("paste");   // pasted from the clipboard, or else typed
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // This character takes two UTF-16 units, so QString::size() counts it as 2 while the limit
    // counts it as 1.
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("sixth typed at the end") << "ABCDE" << 5 << 0 << false << "F"
                                            << "ABCDE";
    QTest::newRow("sixth typed at the start") << "ABCDE" << 0 << 0 << false << "F"
                                              << "ABCDE";
    QTest::newRow("typing stops at five") << "AB" << 2 << 0 << false << "CDEFG"
                                          << "ABCDE";
    // BC is selected. The x replaces it, giving AxDE, the y makes five characters, and the z is
    // refused.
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
    // ABC and x make four, the first pair is the fifth, and the second pair is dropped whole.
    QTest::newRow("a pair is never split")
        << "ABC" << 3 << 0 << true << "x" + smile + smile << "ABCx" + smile;
}

void Form1Test::textTakesAtMostFiveCharacters()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(int, selected);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    auto *text = control<QLineEdit>("Text1");
    text->setText(start);
    text->setFocus();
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
}

void Form1Test::exportWritesTheImageLastComposed()
{
    const QImage composed = m_form->buttonImage();
    // These choices are not composed, as Command1 is not clicked. The file must therefore still
    // hold template 11 with ABCDE, not template 3 with Q.
    click("Option1_3");
    control<QLineEdit>("Text1")->setText(QStringLiteral("Q"));

    const QString path = m_dir->filePath(QStringLiteral("button.bmp"));
    m_form->answers << path;
    click("Command2");

    QCOMPARE(m_form->commonDialog1().filter(), QStringLiteral("ビットマップ (*.BMP)|*.bmp|"));
    QCOMPARE(m_form->dialogOwners, QList<QWidget *>{m_form.get()});
    QVERIFY(m_form->messages.isEmpty());
    const QByteArray bytes = readAll(path);
    // The size follows from a 69 by 23 picture with three bytes per pixel: a row is 207 bytes,
    // padded to 208, and 23 rows make 4784; the headers of 14 and 40 bytes bring it to 4838.
    QCOMPARE(bytes.size(), 4838);
    QCOMPARE(bytes, encodeBmp(composeButtonImage(11, QStringLiteral("ABCDE"))));
    // Reading the file back with Qt's own decoder checks it independently of encodeBmp(), which
    // the line above relies on.
    QCOMPARE(rgb32(QImage::fromData(bytes, "BMP")), rgb32(composed));
    // Exporting touches neither the preview nor the choices.
    QCOMPARE(m_form->buttonImage(), composed);
    QVERIFY(control<QRadioButton>("Option1_3")->isChecked());
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Q"));

    // A second export with no composition between gives the same file.
    const QString second = m_dir->filePath(QStringLiteral("second.bmp"));
    m_form->answers << second;
    click("Command2");
    QCOMPARE(readAll(second), bytes);
}

void Form1Test::exportUsesTheNameAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing"); // empty: no file of that name yet

    QTest::newRow("no extension") << "button" << QByteArray();
    QTest::newRow("another extension") << "button.png" << QByteArray();
    QTest::newRow("capital extension") << "BUTTON.BMP" << QByteArray();
    // Longer than the 4838 bytes of an exported picture, so a write that did not shorten the old
    // file would leave a tail of x and fail the comparison.
    QTest::newRow("existing file replaced") << "old.bmp" << QByteArray(10000, 'x');
}

void Form1Test::exportUsesTheNameAsGiven()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);

    const QString path = m_dir->filePath(name);
    if (!existing.isEmpty())
        QVERIFY(writeAll(path, existing));
    m_form->answers << path;
    click("Command2");

    QVERIFY(m_form->messages.isEmpty());
    QCOMPARE(readAll(path), encodeBmp(m_form->buttonImage()));
    // The folder is new for each row, so it must hold just this one file. An extension added to
    // the name or a leftover helper file, hidden or not, would show up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void Form1Test::dialogStartsFromThePathChosenLast()
{
    const QString first = m_dir->filePath(QStringLiteral("first.bmp"));
    const QString second = m_dir->filePath(QStringLiteral("second.bmp"));
    m_form->answers << first << std::nullopt << second;
    // Four showings with three queued answers: first, a cancel, second, and a cancel from the
    // empty queue. The second showing starts at first, the cancel keeps that for the third, and
    // the fourth starts at second.
    for (int i = 0; i < 4; ++i)
        click("Command2");

    QCOMPARE(m_form->initialPaths, (QStringList{QString(), first, first, second}));
    QCOMPARE(m_form->commonDialog1().fileName(), second);
    // Every showing offers the one file type.
    for (const QStringList &filters : std::as_const(m_form->shownFilters))
        QCOMPARE(filters, m_form->commonDialog1().nameFilters());
}

void Form1Test::cancelledDialogWritesNothing()
{
    // Cancelled before any file was chosen: no write to an empty name, no message.
    click("Command2");
    QVERIFY(m_form->messages.isEmpty());
    QVERIFY(m_form->commonDialog1().fileName().isEmpty());

    const QString path = m_dir->filePath(QStringLiteral("kept.bmp"));
    m_form->answers << path;
    click("Command2");
    const QByteArray written = readAll(path);
    QVERIFY(!written.isEmpty());

    // Cancelled after a file was chosen: that file is not written again.
    click("Option1_0");
    click("Command1");
    click("Command2");
    QCOMPARE(readAll(path), written);
    QCOMPARE(m_form->commonDialog1().fileName(), path);
    QVERIFY(m_form->messages.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.bmp"});
}

// A setup ending in a slash is made as a folder, other text as a file along with its parent
// folder, and empty text makes nothing. An empty kept value skips the check of an earlier file.
void Form1Test::failedExportTellsOnceAndKeepsFiles_data()
{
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

void Form1Test::failedExportTellsOnceAndKeepsFiles()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QString, kept);

    const QByteArray original("an earlier file");
    QDir dir(m_dir->path());
    if (setup.endsWith(u'/')) {
        QVERIFY(dir.mkpath(setup));
    } else if (!setup.isEmpty()) {
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(setup)).path()));
        QVERIFY(writeAll(dir.filePath(setup), original));
    }
    if (QTest::currentDataTag() == QLatin1String("read-only folder")) {
        // Permission bits do not stop root, so the export would succeed. The skip comes before the
        // folder is locked, so cleanup() finds it removable.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // Only the folder loses its write right; the file in it stays writable. An export that
        // overwrote the old file in place would succeed and lose its content, which this row
        // forbids.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                      QFile::ReadOwner | QFile::ExeOwner));
    }
    // Lists files and folders at all depths, so a half-written file or a newly made folder shows
    // as a difference. The iterator promises no order, hence the sort.
    const auto listing = [&] {
        QStringList all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = listing();

    const QString path = dir.filePath(name);
    m_form->answers << path;
    click("Command2");

    QCOMPARE(m_form->messages.size(), 1);
    QVERIFY2(m_form->messages.first().contains(QDir::toNativeSeparators(path)),
             qPrintable(m_form->messages.first()));
    QCOMPARE(listing(), before);
    if (!kept.isEmpty())
        QCOMPARE(readAll(dir.filePath(kept)), original);

    // The program goes on: the next export works.
    const QString good = dir.filePath(QStringLiteral("good.bmp"));
    m_form->answers << good;
    click("Command2");
    QCOMPARE(m_form->messages.size(), 1);
    QCOMPARE(readAll(good), encodeBmp(m_form->buttonImage()));

    // Without the write right the file in the locked folder could not be deleted, and cleanup()
    // could not remove the temporary folder.
    if (QTest::currentDataTag() == QLatin1String("read-only folder"))
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void Form1Test::failedPrintTellsOnce()
{
    const QImage before = m_form->buttonImage();
    click("Command5");
    QCOMPARE(m_form->messages.size(), 1);
    QVERIFY2(m_form->messages.first().startsWith(QStringLiteral("印刷できませんでした。\n")),
             qPrintable(m_form->messages.first()));
    // A reason must follow the fixed first line. Comparing lengths asks for more text without
    // tying the test to its wording.
    QVERIFY(m_form->messages.first().size() > QStringLiteral("印刷できませんでした。\n").size());
    QCOMPARE(m_form->buttonImage(), before);
}

void Form1Test::exitEndsAtOnceButCloseBoxOnlyCloses()
{
    click("Command3");
    QCOMPARE(m_form->exitRequests, 1);

    // The close box asks nothing and does not end the program itself: the program ends
    // because no window of it remains.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // Both timers must be set before exec(), which blocks. The window is closed from inside the
    // running loop, because a quit asked for before exec() starts is lost.
    QTimer::singleShot(0, m_form.get(), [this] { QVERIFY(m_form->close()); });
    // A guard against hanging: if closing the window does not end the loop within five seconds, it
    // ends with 99 and the comparison with 0 fails.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->exitRequests, 1);
}

// Supplies main() with a QApplication and runs the class. The generated moc code is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
