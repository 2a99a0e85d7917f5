/*
 * Tests the About dialog as a user meets it: its texts, places, drawn captions, focus, keys,
 * closing and system information button. Most tests open it through openDialog, which hands
 * m_dialog to AboutDialog::showOrRaise; init and cleanup give each test row a new main window and
 * remove what is left. Clicks on the launcher mostly run against fakes that write to m_log, which
 * the tests then read. Where looks matter, the widgets are grabbed and their pixels examined. The
 * last two tests use the real MainWindow, and the final one the real event loop.
 */
#include "aboutdialog.h"
#include "mainwindow.h"
#include "multilinebutton.h"
#include "sysinfo.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include <map>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

const QString kMainTitle = QStringLiteral("Corvane Button Editor");
// The launcher's message when it finds no tool to start; compared character by character,
// half-width katakana included.
const QString kUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");

// What the fake launcher platform saw, shared by every platform a dialog builds.
struct LauncherLog {
    // Counts runs of the launcher, whether or not a tool was found.
    int clicks = 0;
    // Paths handed to startProgram, in order; none of them is really run.
    std::vector<std::string> started;
};

// Only the launcher's first entry, the tool's full path, when `toolPath` is set.
class FakeRegistry : public RegistryApi {
public:
    explicit FakeRegistry(std::string toolPath) : m_toolPath(std::move(toolPath)) {}

    // An empty tool path stands for a system without the entry. One fixed handle is enough, since
    // queryValue and closeKey ignore the handle they get.
    RegStatus openKey(RegKey, const std::string &subKey, std::uint32_t, std::uint32_t,
                      RegKey &key) override
    {
        if (m_toolPath.empty() || subKey != kMsinfoKey)
            return kErrorFileNotFound;
        key = 1;
        return kErrorSuccess;
    }
    // `size` carries the buffer's room in and the bytes written out, the closing zero included.
    // "C:\Tools\msinfo32.exe" has 21 characters, so it needs a buffer of 22 and sets `size` to 22;
    // a smaller buffer is answered like a missing value.
    RegStatus queryValue(RegKey, const std::string &valueName, std::uint32_t &type,
                         unsigned char *data, std::uint32_t &size) override
    {
        if (valueName != kMsinfoValue || m_toolPath.size() + 1 > size)
            return kErrorFileNotFound;
        type = kRegSz;
        std::copy(m_toolPath.begin(), m_toolPath.end(), data);
        data[m_toolPath.size()] = 0;
        size = std::uint32_t(m_toolPath.size() + 1);
        return kErrorSuccess;
    }
    RegStatus closeKey(RegKey) override { return kErrorSuccess; }

private:
    std::string m_toolPath;
};

// Passes text through unchanged, so a path or message reaches the test with the same bytes it had
// before conversion.
class IdentityCodePage : public AnsiCodePage {
public:
    std::string toAnsi(std::string_view utf8) const override { return std::string(utf8); }
    std::string fromAnsi(std::string_view ansi) const override { return std::string(ansi); }
};

class FakeServices : public SysInfoServices {
public:
    FakeServices(LauncherLog &log, MessageBoxCallback showMessage)
        : m_log(log), m_showMessage(std::move(showMessage))
    {
    }
    // False for every path, and still the "tool found" row expects the registry's path to be
    // started.
    bool isOrdinaryFile(const std::string &) override { return false; }
    // Reports success without running anything, so a test can click the button on any machine.
    bool startProgram(const std::string &path) override
    {
        m_log.started.push_back(path);
        return true;
    }
    void showMessage(const std::string &message) override { m_showMessage(message); }

private:
    // A reference, because this object lives for one click while the log gathers what all clicks
    // did.
    LauncherLog &m_log;
    MessageBoxCallback m_showMessage;
};

// The shared launcher over the fakes above, as the host's launcher runs it over the system's.
AboutDialog::SystemInformationLauncher fakeLauncher(LauncherLog &log, const std::string &toolPath)
{
    // The log is captured by reference and must outlive the dialog that keeps this function; the
    // path is copied, as the caller's string may be gone by the first click. The fakes are built
    // anew for each click, so nothing but the log carries over from one to the next.
    return [&log, toolPath](const MessageBoxCallback &showMessage) {
        ++log.clicks;
        FakeRegistry registry(toolPath);
        IdentityCodePage codePage;
        FakeServices services(log, showMessage);
        startSystemInformation({registry, codePage, services});
    };
}

// Reads the launcher's message box instead of showing it.
class RecordingAbout : public AboutDialog {
public:
    using AboutDialog::AboutDialog;

    // The box's properties copied out, so that a test can compare them after the call without
    // holding on to the box.
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons standardButtons;
        qsizetype buttonCount;
        Qt::WindowModality modality;
    };
    std::vector<Box> boxes;

protected:
    // Leaving out exec() matters: a modal box would run its own event loop and the test would wait
    // for a user.
    void execMessageBox(QMessageBox &box) override
    {
        boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                         box.buttons().size(), box.windowModality()});
    }
};

// Finds a direct child by object name and type; a child of another class counts as missing. The
// result may be null, and many callers use it unchecked, so the warning is what names the missing
// control before a crash.
template <typename T = QWidget> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// The number of separate runs of rows that hold dark text pixels: lines of text as drawn.
int textLineCount(const QImage &image)
{
    // Counts the changes from a row without ink to one with ink: rows blank, ink, ink, blank, ink
    // give 2. Lines that touch with no blank row between them count as one, and a dark frame would
    // count as text, so callers crop frames away first.
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

// Searches the whole application's top-level widgets, as the dialog has no parent to ask. Hidden
// dialogs are listed too, until they are deleted.
QList<AboutDialog *> aboutDialogs()
{
    QList<AboutDialog *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<AboutDialog *>(widget))
            dialogs << dialog;
    }
    return dialogs;
}

// QRect's bottom() and right() are the last row and column inside it, hence <=. The rectangle must
// lie within the image; an empty one gives false.
bool hasDarkPixels(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function, once per
    // data row. A slot named with _data supplies the rows of the test it is named after.
    void initTestCase();
    void init();
    void cleanup();

    void loadSetsTexts();
    void windowProperties();
    void controls_data();
    void controls();
    void stackingOrder();
    void blackCaptionsReadableOnAnyDesktop_data();
    void blackCaptionsReadableOnAnyDesktop();
    void captionsWrapAndCut();
    void captionsFitAtTheDesktopsFontSize_data();
    void captionsFitAtTheDesktopsFontSize();
    void focusAndTabOrder();
    void keyboard_data();
    void keyboard();
    void secondShowingRaisesTheSameDialog();
    void closingUnloadsAndNextShowingLoadsAgain_data();
    void closingUnloadsAndNextShowingLoadsAgain();
    void showingBeforeTheClosedDialogIsDeletedLoadsAgain();
    void launcher_data();
    void launcher();
    void hostLauncherReportsThroughTheDialog();
    void menuItemShowsTheOneDialog();
    void programOutlivesTheMainWindowWhileTheDialogIsOpen();

private:
    // Without a launcher of its own, a test gets the fake one with a tool to be found.
    AboutDialog *openDialog(AboutDialog::SystemInformationLauncher launcher = {});

    std::unique_ptr<QWidget> m_mainWindow;
    // Becomes null by itself when the dialog is deleted, which is how tests see that closing
    // destroyed it.
    QPointer<AboutDialog> m_dialog;
    LauncherLog m_log;
};

void AboutDialogTest::initTestCase()
{
    QApplication::setApplicationDisplayName(kMainTitle);
    // Not the 1.0.0 of this build, in which the patch and a fourth number are both 0: the
    // line must show the version as the program set it, patch included.
    QApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    // The captions' font, as the program sets it, so that text is drawn as the user sees it.
    QFont captions = QApplication::font();
    captions.setFamilies({QStringLiteral("IPAPGothic")});
    QApplication::setFont(captions);
}

void AboutDialogTest::init()
{
    // Never shown unless a test does so; its title is what the dialog builds its texts from, so it
    // is set before any dialog opens.
    m_mainWindow = std::make_unique<QWidget>();
    m_mainWindow->setWindowTitle(kMainTitle);
    // Assigned in place, so the log keeps its address.
    m_log = {};
}

void AboutDialogTest::cleanup()
{
    // The dialog was given a reference to the main window, so it goes first. When a test has
    // already closed it, the pointer is null and the delete does nothing.
    delete m_dialog.data();
    m_mainWindow.reset();
}

AboutDialog *AboutDialogTest::openDialog(AboutDialog::SystemInformationLauncher launcher)
{
    if (!launcher)
        launcher = fakeLauncher(m_log, "C:\\Tools\\msinfo32.exe");
    AboutDialog *dialog = AboutDialog::showOrRaise(m_dialog, *m_mainWindow, std::move(launcher));
    // Focus and key tests depend on an active window. QVERIFY cannot be used here, since it
    // returns without a value and this function must return one; a warning is left in the log
    // instead.
    if (!QTest::qWaitForWindowActive(dialog))
        qWarning("the About dialog did not become active");
    return dialog;
}

void AboutDialogTest::loadSetsTexts()
{
    AboutDialog *dialog = openDialog();
    // The title is the main window's title followed by a fixed ending, so it also shows that the
    // window handed in was read.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Corvane Button Editorのﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(child<QLabel>(dialog, "titleLabel")->text(), kMainTitle);
    QCOMPARE(child<QLabel>(dialog, "versionLabel")->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 1.2.3"));
    QCOMPARE(child<QLabel>(dialog, "descriptionLabel")->text(),
             QStringLiteral("これはコルヴェインに出てくる標準両角丸ボタンを作成するソフトです"));
    // The line breaks are CR LF, kept in the label's text as they are; captionsWrapAndCut checks
    // how they are drawn.
    QCOMPARE(child<QLabel>(dialog, "disclaimerLabel")->text(),
             QStringLiteral("警告\r\nこのソフトは『ころもち』の作成です\r\n"
                            "https://koromochi.example.jp/\r\nkoromochi@example.jp"));
    QCOMPARE(child<QPushButton>(dialog, "okButton")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QPushButton>(dialog, "systemInfoButton")->text(),
             QStringLiteral("ｼｽﾃﾑ情報(&S)..."));
}

void AboutDialogTest::windowProperties()
{
    AboutDialog *dialog = openDialog();
    // The minimum and maximum sizes equal the size itself, which keeps the user from resizing a
    // dialog whose controls have fixed places.
    QCOMPARE(dialog->geometry(), QRect(156, 129, 233, 219));
    QCOMPARE(dialog->minimumSize(), QSize(233, 219));
    QCOMPARE(dialog->maximumSize(), QSize(233, 219));
    QVERIFY(!dialog->parentWidget());
    QVERIFY(!dialog->isModal());

    const Qt::WindowFlags flags = dialog->windowFlags();
    // Qt::Tool shares bits with the other window types, so the masked value is compared whole;
    // testing for its bits would also pass for an ordinary window.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Neither an owner window nor a transient parent: the dialog stands on its own.
    QVERIFY(dialog->windowHandle());
    QVERIFY(!dialog->windowHandle()->transientParent());
}

void AboutDialogTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("blackText");

    // Places within a dialog of 233 by 219. Both separators are wider than that and start left of
    // it: the shadow runs from -2 for 371 pixels, so the dialog's edges cut it on either side and
    // the line has no visible ends.
    QTest::newRow("icon") << "icon" << QRect(8, 0, 36, 36) << false;
    QTest::newRow("okButton") << "okButton" << QRect(8, 64, 52, 23) << false;
    QTest::newRow("systemInfoButton") << "systemInfoButton" << QRect(8, 96, 52, 31) << false;
    QTest::newRow("separatorShadow") << "separatorShadow" << QRect(-2, 147, 371, 1) << false;
    QTest::newRow("descriptionLabel") << "descriptionLabel" << QRect(64, 59, 163, 78) << true;
    QTest::newRow("titleLabel") << "titleLabel" << QRect(62, 8, 163, 16) << true;
    QTest::newRow("separatorHighlight") << "separatorHighlight" << QRect(-1, 148, 370, 2) << false;
    QTest::newRow("versionLabel") << "versionLabel" << QRect(62, 36, 163, 15) << false;
    QTest::newRow("disclaimerLabel") << "disclaimerLabel" << QRect(9, 159, 220, 55) << true;
}

void AboutDialogTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, blackText);

    AboutDialog *dialog = openDialog();
    QWidget *widget = child(dialog, qPrintable(name));
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(widget); label && name.startsWith(u"lbl")) {
        const QColor expected =
            blackText ? QColor(0, 0, 0) : dialog->palette().windowText().color();
        QCOMPARE(label->palette().color(QPalette::WindowText), expected);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

namespace {

// WCAG's contrast ratio, from the colours as drawn.
double contrast(QRgb a, QRgb b)
{
    // Each channel is made linear before weighting, as eyes see green far brighter than blue.
    // Black on white gives (1 + 0.05) / (0 + 0.05) = 21; black on the grey 0x595959 has a
    // luminance near 0.1 and gives about 3, too little for the 4.5 asked for below.
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QPalette desktopPalette(const QColor &window, const QColor &text)
{
    QPalette palette = QApplication::palette();
    // Set for active and inactive windows alike, so the colours do not depend on whether the
    // dialog has the focus while it is grabbed. The disabled group keeps its own.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
    }
    return palette;
}

} // namespace

void AboutDialogTest::blackCaptionsReadableOnAnyDesktop_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("changedWhileOpen");
    QTest::addColumn<bool>("ownBackground"); // the captions stand on the dialog's background
    // Black reads well on this light grey, so the captions must stand directly on the window's
    // colour. The other rows ask only for enough contrast, whatever background the dialog
    // supplies.
    QTest::newRow("light") << QColor(0xEF, 0xEF, 0xEF) << QColor(Qt::black) << false << true;
    QTest::newRow("dark") << QColor(0x22, 0x20, 0x20) << QColor(Qt::white) << false << false;
    QTest::newRow("mid grey, too dark for black")
        << QColor(0x59, 0x59, 0x59) << QColor(Qt::white) << false << false;
    QTest::newRow("turned dark while open")
        << QColor(0x22, 0x20, 0x20) << QColor(Qt::white) << true << false;
}

void AboutDialogTest::blackCaptionsReadableOnAnyDesktop()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(bool, changedWhileOpen);
    QFETCH(bool, ownBackground);
    const QPalette saved = QApplication::palette();
    // A failing QCOMPARE returns from the test at once; the guard still restores the palette,
    // which every later test would otherwise inherit.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
    if (!changedWhileOpen)
        QApplication::setPalette(desktopPalette(window, text));
    AboutDialog *dialog = openDialog();
    if (changedWhileOpen)
        QApplication::setPalette(desktopPalette(window, text));
    // A palette changed while the dialog is open may reach it only after events have run, so this
    // waits for it before anything is grabbed.
    QTRY_COMPARE(dialog->palette().color(QPalette::Window), window);

    // What is drawn: each caption's most common colour is its background, its darkest its ink.
    const QImage drawn = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Label geometry is in logical pixels, the grabbed image in device pixels. With a ratio of 2,
    // the disclaimer's rows 159 to 213 become 318 to 427; the + 1 takes in both halves of the last
    // row.
    const qreal ratio = drawn.devicePixelRatio();
    for (const char *name : {"titleLabel", "descriptionLabel", "disclaimerLabel"}) {
        const QRect area = child(dialog, name)->geometry();
        QHash<QRgb, int> counts;
        QRgb ink = qRgb(255, 255, 255);
        for (int y = int(area.top() * ratio); y < int((area.bottom() + 1) * ratio); ++y) {
            for (int x = int(area.left() * ratio); x < int((area.right() + 1) * ratio); ++x) {
                // With the alpha byte fixed, equal colours share one key in the count.
                const QRgb pixel = drawn.pixel(x, y) | 0xFF000000;
                ++counts[pixel];
                if (qGray(pixel) < qGray(ink))
                    ink = pixel;
            }
        }
        // No counted pixel has this key, as all of them have full alpha. Its count therefore reads
        // as 0 and the first real colour replaces it.
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        // Smoothed glyph edges are lighter than the stroke, so the darkest pixel is the one
        // compared.
        QCOMPARE(QColor(ink), QColor(Qt::black));
        QVERIFY2(contrast(ink, background) >= 4.5,
                 qPrintable(QStringLiteral("%1: black on %2, %3:1")
                                .arg(QLatin1String(name), QColor(background).name())
                                .arg(contrast(ink, background))));
        if (ownBackground)
            QCOMPARE(QColor(background), window);
    }
}

void AboutDialogTest::stackingOrder()
{
    AboutDialog *dialog = openDialog();
    QStringList backToFront;
    // children() lists the widgets from the bottom of the stack to the top, so the order of this
    // list is the stacking order itself. Objects that are not widgets have no place in it and are
    // passed over.
    for (QObject *object : dialog->children()) {
        if (object->isWidgetType())
            backToFront << object->objectName();
    }
    QCOMPARE(backToFront, QStringList({"disclaimerLabel", "versionLabel", "separatorHighlight",
                                       "titleLabel", "descriptionLabel", "separatorShadow",
                                       "systemInfoButton", "okButton", "icon"}));

    // The separator looks etched: grey above white, both across the whole width.
    const QImage image = dialog->grab().toImage();
    // The left edge, the middle and the right edge of a dialog 233 pixels wide. Row 147 belongs to
    // the shadow, 148 is the first of the highlight's two rows.
    for (int x : {0, 116, 232}) {
        QCOMPARE(QColor(image.pixel(x, 147)), QColor(128, 128, 128));
        QCOMPARE(QColor(image.pixel(x, 148)), QColor(255, 255, 255));
    }
}

void AboutDialogTest::captionsWrapAndCut()
{
    AboutDialog *dialog = openDialog();
    auto *disclaimer = child<QLabel>(dialog, "disclaimerLabel");
    auto *description = child<QLabel>(dialog, "descriptionLabel");

    // Carriage return and line feed start a new line; the address lines stay whole.
    QCOMPARE(textLineCount(disclaimer->grab().toImage()), 4);
    // The description is one Japanese sentence without blanks and still wraps, from the top.
    const QImage descriptionImage = description->grab().toImage();
    // Two lines are enough to prove wrapping; how many there are depends on the font.
    QVERIFY(textLineCount(descriptionImage) >= 2);
    // Ink within the first eight rows shows that the text starts at the top and is not centred in
    // its tall label.
    QVERIFY(hasDarkPixels(descriptionImage, QRect(0, 0, descriptionImage.width(), 8)));

    // The launcher's caption is wider than its button and goes onto a second line, whole.
    auto *sysInfo = child(dialog, "systemInfoButton");
    // Two pixels are cut off on each side, 52 by 31 becoming 48 by 27, so that the button's frame
    // is not counted as a line of text.
    QCOMPARE(textLineCount(sysInfo->grab().toImage().copy(sysInfo->rect().adjusted(2, 2, -2, -2))),
             2);

    // Far too much text: the label keeps its size and nothing spills below it.
    const QRect before = description->geometry();
    // Six times the text cannot fit in the label's height. The label must then cut it, neither
    // growing nor painting over its neighbours.
    description->setText(description->text().repeated(6));
    QCOMPARE(description->geometry(), before);
    const QImage image = dialog->grab().toImage();
    QVERIFY(hasDarkPixels(image, before));
    // The label ends at row 136, so the strip covers the 10 rows from 137 to 146 and stops just
    // above the separator at 147.
    QVERIFY(!hasDarkPixels(
        image, QRect(before.left(), before.bottom() + 1, before.width(), 146 - before.bottom())));
}

namespace {

// How the labels lay out their text. captionsFitAtTheDesktopsFontSize compares the lines drawn
// with these flags to those a label shows, so a label aligned otherwise needs other flags here.
constexpr int kLabelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// A button's caption, two pixels inside its edge, with its shortcut's underline.
constexpr int kButtonFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr int kButtonCaptionMargin = 2;

// `text` drawn as a control draws it in a box of `size`, but never cut, with room all around.
QImage uncutCaption(const QString &text, const QSize &size, int flags, const QFont &font,
                    const QPoint &margin)
{
    // The box lies in the middle with the margin on all four sides: a label of 163 by 16 with a
    // margin of 300 by 100 gives an image of 763 by 216.
    QImage image(size + QSize(2 * margin.x(), 2 * margin.y()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The box still decides where lines wrap; TextDontClip only lets ink run past it, which is
    // what fitsWhole looks for.
    painter.drawText(QRect(margin, size), flags | Qt::TextDontClip, text);
    return image;
}

// Whether `text`, drawn uncut in `font`, has ink and none of it outside the box.
bool fitsWhole(const QString &text, const QSize &size, int flags, const QFont &font)
{
    // Wide enough that overflowing text lands inside the image. Ink beyond the margin would be
    // lost and go unnoticed.
    const QPoint margin(300, 100);
    const QImage image = uncutCaption(text, size, flags, font, margin);
    const QRect inside(margin, size);
    bool ink = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Anything not pure white is ink, the faint edges of smoothed glyphs included, so even
            // a slight overhang fails.
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            if (!inside.contains(x, y))
                return false;
            ink = true;
        }
    }
    // Without ink the answer is false, so an empty caption or a font that draws nothing does not
    // pass as fitting.
    return ink;
}

// The font a caption shows in fits it whole, and is the desktop's where that fits; otherwise
// smaller, yet not by a whole point more than needed.
void checkFittedFont(const QString &text, const QSize &size, int flags, const QFont &font,
                     const QFont &desktop, const QString &where)
{
    // A failure here returns from this helper alone: the test is marked as failed, yet its caller
    // goes on to the next control. `where` tells which control and size it was.
    QVERIFY2(fitsWhole(text, size, flags, font), qPrintable(where));
    if (fitsWhole(text, size, flags, desktop)) {
        QVERIFY2(font.pointSizeF() == desktop.pointSizeF(), qPrintable(where));
        return;
    }
    QVERIFY2(font.pointSizeF() < desktop.pointSizeF(), qPrintable(where));
    QFont larger = font;
    // Tries one point more, but never above the desktop's size. At 11.5 of 16 points it tries
    // 12.5; at 11.5 of 12 it tries 12. If that still fitted, the caption had been shrunk too far.
    larger.setPointSizeF(std::min(font.pointSizeF() + 1, desktop.pointSizeF()));
    QVERIFY2(!fitsWhole(text, size, flags, larger), qPrintable(where));
}

} // namespace

void AboutDialogTest::captionsFitAtTheDesktopsFontSize_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<qreal>("changedTo"); // a later desktop size, or 0
    QTest::newRow("9 pt") << 9.0 << 0.0;
    QTest::newRow("11 pt") << 11.0 << 0.0;
    QTest::newRow("12 pt") << 12.0 << 0.0;
    QTest::newRow("16 pt") << 16.0 << 0.0;
    // These two rows change the size while the dialog is open: the captions must grow back when
    // there is room again, and shrink when there no longer is.
    QTest::newRow("12 pt, then 9 pt") << 12.0 << 9.0;
    QTest::newRow("9 pt, then 12 pt") << 9.0 << 12.0;
}

void AboutDialogTest::captionsFitAtTheDesktopsFontSize()
{
    QFETCH(qreal, points);
    QFETCH(qreal, changedTo);
    const QFont before = QApplication::font();
    // Besides restoring the font, the guard delivers the events this posts, so that no later test
    // starts with a font change still waiting.
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(before);
        QCoreApplication::sendPostedEvents();
    });
    QFont desktop = before;
    desktop.setPointSizeF(points);
    QApplication::setFont(desktop);
    AboutDialog *dialog = openDialog();
    if (changedTo > 0) {
        desktop.setPointSizeF(changedTo);
        QApplication::setFont(desktop);
        // The widgets hear of the new font by a posted event.
        QCoreApplication::sendPostedEvents();
    }

    const std::pair<const char *, QRect> labels[] = {{"titleLabel", QRect(62, 8, 163, 16)},
                                                     {"versionLabel", QRect(62, 36, 163, 15)},
                                                     {"descriptionLabel", QRect(64, 59, 163, 78)},
                                                     {"disclaimerLabel", QRect(9, 159, 220, 55)}};
    for (const auto &[name, geometry] : labels) {
        auto *label = child<QLabel>(dialog, name);
        // The place must hold at each size: a caption is made to fit through its font, not by a
        // larger label.
        QCOMPARE(label->geometry(), geometry);
        const QFont font = label->font();
        const QString where = QStringLiteral("%1 at %2 pt").arg(name).arg(font.pointSizeF());
        checkFittedFont(label->text(), label->size(), kLabelFlags, font, desktop, where);
        // Where it fits, the label follows the desktop's font.
        QCOMPARE(label->testAttribute(Qt::WA_SetFont), font.pointSizeF() != desktop.pointSizeF());
        // What is drawn uncut is what the label shows, line for line.
        QCOMPARE(textLineCount(label->grab().toImage()),
                 textLineCount(
                     uncutCaption(label->text(), label->size(), kLabelFlags, font, QPoint(0, 0))));
    }
    for (const auto &[name, geometry] : {std::pair{"okButton", QRect(8, 64, 52, 23)},
                                         std::pair{"systemInfoButton", QRect(8, 96, 52, 31)}}) {
        auto *button = child<MultiLineButton>(dialog, name);
        QCOMPARE(button->geometry(), geometry);
        // Leaves the margin free on both sides: 52 by 23 becomes 48 by 19 for OK, and 52 by 31
        // becomes 48 by 27 for the other button.
        const QSize caption = button->size() - QSize(2, 2) * kButtonCaptionMargin;
        // Asks for captionFont(), the font the caption is drawn in, which can be smaller than the
        // desktop's.
        checkFittedFont(
            button->text(), caption, kButtonFlags, button->captionFont(), desktop,
            QStringLiteral("%1 at %2 pt").arg(name).arg(button->captionFont().pointSizeF()));
    }
    // The line counts hold at each size tested, so a larger font must not make the disclaimer's
    // lines, the title or the version wrap.
    QCOMPARE(textLineCount(child<QLabel>(dialog, "disclaimerLabel")->grab().toImage()), 4);
    QCOMPARE(textLineCount(child<QLabel>(dialog, "titleLabel")->grab().toImage()), 1);
    QCOMPARE(textLineCount(child<QLabel>(dialog, "versionLabel")->grab().toImage()), 1);
}

void AboutDialogTest::focusAndTabOrder()
{
    AboutDialog *dialog = openDialog();
    QCOMPARE(QApplication::focusWidget(), child(dialog, "okButton"));
    // Three steps lead from OK round to OK again, which shows that the order is closed and holds
    // these three controls alone.
    for (const char *next : {"icon", "systemInfoButton", "okButton"}) {
        // Sent to whichever widget has the focus now, since each step moves it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }
    for (const char *previous : {"systemInfoButton", "icon", "okButton"}) {
        // Shift+Tab arrives as a key of its own, Key_Backtab, with Shift held.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(previous));
    }
}

void AboutDialogTest::keyboard_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("launches");

    const int none = Qt::NoModifier;
    // Return presses the button with the focus, and OK when the focus is on the icon, which is no
    // button. Escape closes from anywhere, and Alt+S reaches the launcher from anywhere. Keys and
    // modifiers are stored as int to suit their columns.
    QTest::newRow("Return on OK") << "okButton" << int(Qt::Key_Return) << none << true << 0;
    QTest::newRow("keypad Enter on OK")
        << "okButton" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 0;
    QTest::newRow("Return on the icon") << "icon" << int(Qt::Key_Return) << none << true << 0;
    QTest::newRow("Return on sysinfo")
        << "systemInfoButton" << int(Qt::Key_Return) << none << false << 1;
    QTest::newRow("Escape on OK") << "okButton" << int(Qt::Key_Escape) << none << true << 0;
    QTest::newRow("Escape on sysinfo")
        << "systemInfoButton" << int(Qt::Key_Escape) << none << true << 0;
    QTest::newRow("Escape on the icon") << "icon" << int(Qt::Key_Escape) << none << true << 0;
    QTest::newRow("Alt+S on OK") << "okButton" << int(Qt::Key_S) << int(Qt::AltModifier) << false
                                 << 1;
    QTest::newRow("Alt+S on the icon")
        << "icon" << int(Qt::Key_S) << int(Qt::AltModifier) << false << 1;
}

void AboutDialogTest::keyboard()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    QFETCH(int, launches);

    AboutDialog *dialog = openDialog();
    QWidget *target = child(dialog, qPrintable(focus));
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (closes) {
        // Closing deletes the dialog later, from the event loop, so the test waits for the pointer
        // to clear.
        QTRY_VERIFY(m_dialog.isNull());
    } else {
        // A mnemonic clicks its button a moment later.
        QTRY_COMPARE(m_log.clicks, launches);
        QVERIFY(dialog->isVisible());
    }
    // Checked again for the closing rows, which must not have run the launcher on the way out.
    QCOMPARE(m_log.clicks, launches);
}

void AboutDialogTest::secondShowingRaisesTheSameDialog()
{
    AboutDialog *first = openDialog();
    auto *sysInfo = child(first, "systemInfoButton");
    // Moves the focus off OK, where a newly loaded dialog puts it. Finding it still here at the
    // end shows that the same dialog came back with its state.
    sysInfo->setFocus(Qt::TabFocusReason);
    // The main window takes over as the active one; otherwise the dialog would still be active and
    // raising it would prove nothing.
    m_mainWindow->show();
    m_mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_mainWindow.get()));

    // The dialog does not load again, so a changed main window title does not reach it.
    m_mainWindow->setWindowTitle(QStringLiteral("Changed"));
    AboutDialog *second = openDialog();
    QCOMPARE(second, first);
    QCOMPARE(second->windowTitle(), QStringLiteral("Corvane Button Editorのﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(child<QLabel>(second, "titleLabel")->text(), kMainTitle);
    // Asks the dialog for its own focus widget, which a window remembers while another one is
    // active.
    QCOMPARE(second->focusWidget(), sysInfo);
    QCOMPARE(QApplication::activeWindow(), second);

    QCOMPARE(aboutDialogs(), QList<AboutDialog *>{first});
}

void AboutDialogTest::closingUnloadsAndNextShowingLoadsAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "OK";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

void AboutDialogTest::closingUnloadsAndNextShowingLoadsAgain()
{
    QFETCH(QString, how);

    AboutDialog *dialog = openDialog();
    // Watches a control as well as the dialog, so that its destruction is seen directly.
    QPointer<QWidget> control = child(dialog, "titleLabel");
    if (how == u"OK")
        QTest::mouseClick(child(dialog, "okButton"), Qt::LeftButton);
    else if (how == u"Escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QVERIFY(dialog->windowHandle()->close());
    // The window and its controls are destroyed, not hidden.
    QTRY_VERIFY(m_dialog.isNull());
    QVERIFY(control.isNull());

    // A title with markup shows two things at once: the new dialog reads the title again, and the
    // label shows the tags as plain characters instead of bold text.
    m_mainWindow->setWindowTitle(QStringLiteral("<b>Renamed</b>"));
    AboutDialog *again = openDialog();
    QVERIFY(again->isVisible());
    QCOMPARE(again->windowTitle(), QStringLiteral("<b>Renamed</b>のﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(child<QLabel>(again, "titleLabel")->text(), QStringLiteral("<b>Renamed</b>"));
    QCOMPARE(child<QLabel>(again, "titleLabel")->textFormat(), Qt::PlainText);
    QCOMPARE(QApplication::focusWidget(), child(again, "okButton"));
}

void AboutDialogTest::showingBeforeTheClosedDialogIsDeletedLoadsAgain()
{
    // A click can reach バージョン while the closed dialog still waits for its deletion.
    QPointer<AboutDialog> closed = openDialog();
    QVERIFY(closed->close());
    // Still alive, as closing only schedules the deletion. This is the state the test is about, so
    // it is confirmed before going on.
    QVERIFY(!closed.isNull());

    // Called directly, since openDialog waits with the event loop running and the closed dialog
    // could be deleted meanwhile.
    AboutDialog *again = AboutDialog::showOrRaise(m_dialog, *m_mainWindow, fakeLauncher(m_log, ""));
    QVERIFY(again != closed.data());
    // Delivers the pending deletion now. It must destroy the old dialog alone and leave m_dialog
    // pointing at the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    QCOMPARE(m_dialog.data(), again);
    QVERIFY(again->isVisible());
    QCOMPARE(child<QLabel>(again, "titleLabel")->text(), kMainTitle);
}

void AboutDialogTest::launcher_data()
{
    QTest::addColumn<QString>("toolPath");
    QTest::addColumn<int>("messages");

    // `messages` is the number of boxes expected for one click: a found tool is started silently,
    // a missing one is reported.
    QTest::newRow("tool found") << "C:\\Windows\\msinfo32.exe" << 0;
    QTest::newRow("tool unavailable") << "" << 1;
}

void AboutDialogTest::launcher()
{
    QFETCH(QString, toolPath);
    QFETCH(int, messages);

    // Built directly, because showOrRaise would create a plain AboutDialog that really shows its
    // boxes. Handing it to m_dialog lets cleanup delete it.
    auto *dialog = new RecordingAbout(*m_mainWindow, fakeLauncher(m_log, toolPath.toStdString()));
    m_dialog = dialog;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    QTest::mouseClick(child(dialog, "systemInfoButton"), Qt::LeftButton);
    QCOMPARE(m_log.clicks, 1);
    QCOMPARE(int(dialog->boxes.size()), messages);
    if (messages == 0) {
        QCOMPARE(m_log.started, std::vector<std::string>{toolPath.toStdString()});
    } else {
        QVERIFY(m_log.started.empty());
        const RecordingAbout::Box &box = dialog->boxes.front();
        QCOMPARE(box.text, kUnavailable);
        QCOMPARE(box.title, kMainTitle);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.modality, Qt::ApplicationModal);
    }
    // Using the launcher must not close the dialog in either case.
    QVERIFY(dialog->isVisible());
    QVERIFY(!m_dialog.isNull());

    // Every click reads afresh and does the same again.
    QTest::mouseClick(child(dialog, "systemInfoButton"), Qt::LeftButton);
    QCOMPARE(m_log.clicks, 2);
    QCOMPARE(int(dialog->boxes.size()), 2 * messages);
    // With a tool found, two clicks start it twice, 2 * (1 - 0); without one, 2 * (1 - 1) leaves
    // nothing started.
    QCOMPARE(int(m_log.started.size()), 2 * (1 - messages));
}

void AboutDialogTest::hostLauncherReportsThroughTheDialog()
{
    // No system information tool on this search path: the real platform layer reports it in
    // the dialog's message box.
    QTemporaryDir emptyDir;
    QVERIFY(emptyDir.isValid());
    const QByteArray savedPath = qgetenv("PATH");
    // An empty directory as the whole search path, so the outcome does not depend on what the
    // machine has installed. The guard below restores the path even when a check fails.
    qputenv("PATH", emptyDir.path().toLocal8Bit());
    auto restorePath = qScopeGuard([&] { qputenv("PATH", savedPath); });

    // No launcher is passed, so the dialog uses its default one.
    auto *dialog = new RecordingAbout(*m_mainWindow);
    m_dialog = dialog;
    dialog->show();
    QTest::mouseClick(child(dialog, "systemInfoButton"), Qt::LeftButton);
    QCOMPARE(int(dialog->boxes.size()), 1);
    QCOMPARE(dialog->boxes.front().text, kUnavailable);
    QVERIFY(dialog->isVisible());
}

void AboutDialogTest::menuItemShowsTheOneDialog()
{
    MainWindow mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QAction *about = mainWindow.findChild<QAction *>(QStringLiteral("aboutAction"));
    QVERIFY(about);

    about->trigger();
    const QList<AboutDialog *> first = aboutDialogs();
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.front()->windowTitle(), QStringLiteral("Corvane Button Editorのﾊﾞｰｼﾞｮﾝ情報"));
    QVERIFY(!first.front()->parentWidget());
    QVERIFY(QTest::qWaitForWindowActive(first.front()));

    about->trigger();
    // Equal lists mean the same single dialog: the second trigger created no other.
    QCOMPARE(aboutDialogs(), first);

    QPointer<AboutDialog> closed = first.front();
    closed->close();
    QTRY_VERIFY(closed.isNull());
    about->trigger();
    QCOMPARE(aboutDialogs().size(), 1);
    // The dialog has no parent, and m_dialog does not know of it, so cleanup would not remove it;
    // left alive, it would be counted by the next test.
    delete aboutDialogs().front();
}

void AboutDialogTest::programOutlivesTheMainWindowWhileTheDialogIsOpen()
{
    // Runs the real event loop, which quits by itself once no window of the program is left.
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    MainWindow mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    mainWindow.findChild<QAction *>(QStringLiteral("aboutAction"))->trigger();
    QCOMPARE(aboutDialogs().size(), 1);
    QPointer<AboutDialog> dialog = aboutDialogs().front();

    // Both start with values that fail the checks below, in case the loop ends before the steps
    // have run.
    bool dialogOpenAfterMainClosed = false;
    qsizetype signalsAfterMainClosed = -1;
    QObject steps; // cancels the pending steps if the loop ends early
    // Queued before exec(), so it runs as soon as the loop does.
    QTimer::singleShot(0, &steps, [&] {
        // As the close box does it.
        mainWindow.windowHandle()->close();
        // The pause gives the program time to quit wrongly after the main window has closed. If it
        // does, exec() returns and the second step never fills in the results.
        QTimer::singleShot(50, &steps, [&] {
            dialogOpenAfterMainClosed = dialog && dialog->isVisible() && !mainWindow.isVisible();
            signalsAfterMainClosed = lastWindowClosed.size();
            if (dialog)
                dialog->close();
        });
    });
    // Ends a loop that would otherwise never quit; the exit code 1 then fails the check for 0.
    QTimer::singleShot(10000, &steps, [] { QCoreApplication::exit(1); });
    const int exitCode = QCoreApplication::exec();

    QVERIFY(dialogOpenAfterMainClosed);
    // No signal while the dialog was still open, and one in all once it had closed too: the dialog
    // counts as a window that keeps the program running.
    QCOMPARE(signalsAfterMainClosed, 0);
    QCOMPARE(exitCode, 0);
    QCOMPARE(lastWindowClosed.size(), 1);
}

QTEST_MAIN(AboutDialogTest)
#include "tst_aboutdialog.moc"
