#include "aboutdialog.h"

#include "captionfit.h"
#include "corvane_version.h"
#include "multilinebutton.h"
#include "programicon.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The dialog's layout in pixels at 96 dots per inch; the client area stands at a fixed place
// on the screen.
constexpr QRect kClientArea{156, 129, 233, 219};
constexpr QRect kIconRect{8, 0, 36, 36};
constexpr QRect kOkButtonRect{8, 64, 52, 23};
constexpr QRect kSystemInfoButtonRect{8, 96, 52, 31};
constexpr QRect kDescriptionLabelRect{64, 59, 163, 78};
constexpr QRect kTitleLabelRect{62, 8, 163, 16};
constexpr QRect kVersionLabelRect{62, 36, 163, 15};
constexpr QRect kDisclaimerLabelRect{9, 159, 220, 55};
// The etched separator starts just left of the client area and runs past its right edge
// (to x = 368), so that it touches both edges.
constexpr QRect kSeparatorShadowRect{-2, 147, 371, 1};
constexpr QRect kSeparatorHighlightRect{-1, 148, 370, 2};

const QString kHomePage = QStringLiteral(CORVANE_HOMEPAGE);
const QString kEmail = QStringLiteral(CORVANE_EMAIL);
const QString kLineBreak = QStringLiteral("\r\n");

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &rect, bool black)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    // Captions are shown as they stand, wrapped inside the label and cut at its bottom.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (black) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
        label->setPalette(palette);
    }
    return label;
}

// WCAG's relative luminance and contrast ratio; 4.5:1 is what normal text needs.
double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

constexpr double kReadableContrast = 4.5;
// The light dialog face the black captions were laid out on.
const QColor kDialogFace(240, 240, 240);

QWidget *makeLine(QWidget *parent, const char *name, const QColor &colour, const QRect &rect)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(rect);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

// A caption drawn as QLabel draws plain text: from the top left, wrapped at the label's width.
constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The desktop's font for `label` where its caption shows whole at that size, or the same font
// just small enough: the label keeps its place and size, and no line is cut off at its edge
// (an address cannot be wrapped).
void fitCaption(QLabel &label, const QFont &desktop)
{
    const QFont fitted =
        fittedCaptionFont(desktop, label.contentsRect().size(), kCaptionFlags, label.text());
    // The dialog's own where it fits, and so the desktop's when that changes.
    label.setFont(fitted == desktop ? QFont() : fitted);
}

QString versionLine()
{
    // The version that --version and the packages show (major.minor.patch), as the program
    // set it at start.
    return AboutDialog::tr("ﾊﾞｰｼﾞｮﾝ %1").arg(QCoreApplication::applicationVersion());
}

} // namespace

AboutDialog::AboutDialog(const QWidget &mainWindow, SystemInformationLauncher launcher)
    : m_launcher(std::move(launcher))
{
    if (!m_launcher) {
        m_launcher = [](const MessageBoxCallback &showMessage) {
            startHostSystemInformation(QGuiApplication::applicationDisplayName().toStdString(),
                                       showMessage);
        };
    }
    createControls();
    loadCaptions(mainWindow);
}

AboutDialog *AboutDialog::showOrRaise(QPointer<AboutDialog> &dialog, const QWidget &mainWindow,
                                      SystemInformationLauncher launcher)
{
    // Closing deletes the dialog, which clears the pointer: the next showing loads it again.
    // A dialog that is hidden has been closed and only waits for its deletion; showing it
    // again would let it vanish a moment later, so it counts as gone already.
    if (dialog && !dialog->isVisible())
        dialog.clear();
    if (!dialog)
        dialog = new AboutDialog(mainWindow, std::move(launcher));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

std::unique_ptr<QMessageBox> AboutDialog::makeMessageBox(const QString &text, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon,
                                             QGuiApplication::applicationDisplayName(), text,
                                             QMessageBox::Ok, parent);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void AboutDialog::createControls()
{
    setObjectName(QStringLiteral("aboutDialog"));
    // A tool window is what keeps the dialog out of the taskbar on Windows and, by its window
    // type, on X11 desktops; only the close box is offered.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Tool windows do not keep the program running by default; this one must, after the main
    // window has been closed.
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFixedSize(kClientArea.size());
    setGeometry(kClientArea);

    // Created from the back of the stacking order to the front, empty until loadCaptions().
    m_disclaimerLabel = makeLabel(this, "disclaimerLabel", kDisclaimerLabelRect, true);
    m_versionLabel = makeLabel(this, "versionLabel", kVersionLabelRect, false);
    makeLine(this, "separatorHighlight", QColor(255, 255, 255), kSeparatorHighlightRect);
    m_titleLabel = makeLabel(this, "titleLabel", kTitleLabelRect, true);
    m_descriptionLabel = makeLabel(this, "descriptionLabel", kDescriptionLabelRect, true);
    makeLine(this, "separatorShadow", QColor(128, 128, 128), kSeparatorShadowRect);

    m_systemInfoButton = new MultiLineButton(tr("ｼｽﾃﾑ情報(&S)..."), this);
    m_systemInfoButton->setObjectName(QStringLiteral("systemInfoButton"));
    m_systemInfoButton->setGeometry(kSystemInfoButtonRect);

    m_okButton = new MultiLineButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(kOkButtonRect);
    m_okButton->setDefault(true);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setGeometry(kIconRect);
    m_icon->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The ICO's first image, the 32 x 32 design itself: its other sizes are for the window
    // and the program file, and a scaled screen would pick one of them here.
    m_icon->setPixmap(QPixmap(programIconPath()));
    m_icon->setFocusPolicy(Qt::TabFocus);

    setTabOrder(m_okButton, m_icon);
    setTabOrder(m_icon, m_systemInfoButton);
    m_okButton->setFocus();

    connect(m_okButton, &QPushButton::clicked, this, &AboutDialog::close);
    connect(m_systemInfoButton, &QPushButton::clicked, this, &AboutDialog::showSystemInformation);
    keepBlackCaptionsReadable();
}

void AboutDialog::loadCaptions(const QWidget &mainWindow)
{
    //: The About dialog's title: the main window's title, then "version information".
    setWindowTitle(tr("%1のﾊﾞｰｼﾞｮﾝ情報").arg(mainWindow.windowTitle()));
    m_versionLabel->setText(versionLine());
    m_titleLabel->setText(mainWindow.windowTitle());
    m_descriptionLabel->setText(
        tr("これはコルヴェインに出てくる標準両角丸ボタンを作成するソフトです"));
    m_disclaimerLabel->setText(QStringList{
        tr("警告"), tr("このソフトは『%1』の作成です").arg(QStringLiteral(CORVANE_VENDOR)),
        kHomePage, kEmail}
                                   .join(kLineBreak));
    fitCaptions();
}

void AboutDialog::fitCaptions()
{
    for (QLabel *label : {m_titleLabel, m_versionLabel, m_descriptionLabel, m_disclaimerLabel})
        fitCaption(*label, font());
}

// Black captions stand on the dialog's own background where they can be read there; on a
// dark desktop's they get the light face they were designed on, since black must stay.
void AboutDialog::keepBlackCaptionsReadable()
{
    const QColor background = palette().color(QPalette::Window);
    const bool readable = contrastRatio(QColor(0, 0, 0), background) >= kReadableContrast;
    for (QLabel *label : {m_titleLabel, m_descriptionLabel, m_disclaimerLabel}) {
        QPalette own = label->palette();
        own.setColor(QPalette::Window, readable ? background : kDialogFace);
        label->setPalette(own);
        label->setAutoFillBackground(!readable);
    }
}

void AboutDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_titleLabel)
        keepBlackCaptionsReadable();
    // A new desktop font fits the captions again, the smaller ones growing back too.
    if (event->type() == QEvent::FontChange && m_titleLabel)
        fitCaptions();
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape presses OK, which unloads the dialog like every other way of closing it.
    if (event->matches(QKeySequence::Cancel)) {
        m_okButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutDialog::execMessageBox(QMessageBox &box)
{
    box.exec();
}

void AboutDialog::showSystemInformation()
{
    m_launcher([this](const std::string &message) {
        const std::unique_ptr<QMessageBox> box =
            makeMessageBox(QString::fromStdString(message), this);
        execMessageBox(*box);
    });
}

} // namespace corvane
