#include "mainwindow.h"

#include "aboutdialog.h"
#include "accessibility.h"
#include "codepointvalidator.h"
#include "composer.h"
#include "corvane_version.h"
#include "editormessages.h"
#include "imagefile.h"
#include "pixelpicture.h"
#include "previewexport.h"
#include "printmodule.h"
#include "programicon.h"
#include "startbutton.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace corvane {

namespace {

// Positions and sizes in twips, as the form was designed; 15 twips make a pixel.
struct TwipRect {
    int left, top, width, height;
};

QRect toPixels(const TwipRect &r)
{
    return QRect(r.left / kTwipsPerPixel, r.top / kTwipsPerPixel, r.width / kTwipsPerPixel,
                 r.height / kTwipsPerPixel);
}

constexpr TwipRect kClientArea{2805, 2100, 5445, 4290};
constexpr TwipRect kTemplateGroupRect{0, 0, 3495, 2700};
constexpr TwipRect kTextGroupRect{3480, 1920, 1620, 795};
constexpr TwipRect kTextEditRect{195, 255, 1305, 450};
constexpr TwipRect kPreviewGroupRect{3720, 480, 1680, 975};
constexpr TwipRect kPreviewRect{240, 360, 1035, 345};

struct CommandButton {
    const char *name;
    const char *caption; // translated in the main window's context
    TwipRect rect;
};

constexpr std::array<CommandButton, 5> kCommands{{
    {"refreshButton", QT_TRANSLATE_NOOP("corvane::MainWindow", "更新"), {0, 2760, 1545, 720}},
    {"saveButton", QT_TRANSLATE_NOOP("corvane::MainWindow", "出力"), {1560, 2760, 1545, 720}},
    {"quitButton", QT_TRANSLATE_NOOP("corvane::MainWindow", "終了"), {3120, 3480, 1545, 720}},
    {"defaultTextButton",
     QT_TRANSLATE_NOOP("corvane::MainWindow", "デフォルト"),
     {3120, 2760, 1545, 720}},
    {"printButton", QT_TRANSLATE_NOOP("corvane::MainWindow", "印刷"), {0, 3480, 1545, 720}},
}};

// Templates 0 to 5 run down the left column, 6 to 11 down the right, rows 360 twips apart;
// each option button stands left of its picture.
constexpr int kChooserRows = 6;
constexpr int kChooserTop = 360;
constexpr int kChooserRowStep = 360;
constexpr std::array<int, 2> kOptionLeft{240, 1800};
constexpr std::array<int, 2> kPictureLeft{600, 2160};
constexpr int kOptionWidth = 255;
constexpr int kOptionHeight = 330;
constexpr int kTemplatePictureWidth = 1065;
constexpr int kTemplatePictureHeight = 375;
static_assert(kOptionLeft.size() == kPictureLeft.size());
// The frame has room for these rows and columns and no more: another number of templates
// needs a layout of its own, not options placed outside the frame or left unmade.
static_assert(kTemplateCount == kChooserRows * int(kOptionLeft.size()),
              "the template chooser is laid out for another number of templates");

const QString kRunningTitle = QStringLiteral(CORVANE_PROGRAM_NAME);

QFont textEditFont()
{
    QFont font;
    // IPA P Gothic is the nearest face on systems without the Windows one.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPointSize(18);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_buttonImage(makeButtonPictureBox())
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(kRunningTitle);
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    createControls();
    setTabOrder();
    // The option group is one tab stop, entered at its selected option.
    m_templateButtons[kStartTemplate]->setFocus();

    // The client area is what lies below the menu bar, so the window starts that much higher.
    const QRect client = toPixels(kClientArea);
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(client.adjusted(0, -menuHeight, 0, 0));

    composePreview();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls()
{
    // The menu bar stays inside the window, so that the client area sits where it was laid out.
    menuBar()->setNativeMenuBar(false);
    m_aboutAction = menuBar()->addAction(tr("バージョン"));
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::showAbout);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_templateGroup = new QGroupBox(tr("背景"), client);
    m_templateGroup->setObjectName(QStringLiteral("templateGroup"));
    m_templateGroup->setGeometry(toPixels(kTemplateGroupRect));
    for (int i = 0; i < kTemplateCount; ++i) {
        const int column = i / kChooserRows;
        const int top = kChooserTop + (i % kChooserRows) * kChooserRowStep;

        // Siblings in one frame: Qt makes them one exclusive group.
        m_templateButtons[i] = new QRadioButton(m_templateGroup);
        m_templateButtons[i]->setObjectName(QStringLiteral("templateButton%1").arg(i));
        m_templateButtons[i]->setGeometry(
            toPixels({kOptionLeft[column], top, kOptionWidth, kOptionHeight}));

        m_templatePictures[i] = new PixelPicture(m_templateGroup);
        m_templatePictures[i]->setObjectName(QStringLiteral("templatePicture%1").arg(i));
        m_templatePictures[i]->setGeometry(
            toPixels({kPictureLeft[column], top, kTemplatePictureWidth, kTemplatePictureHeight}));
        m_templatePictures[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_templatePictures[i]->setLineWidth(1);
        m_templatePictures[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_templatePictures[i]->setPixmap(QPixmap::fromImage(templatePictures()[i]));
        m_templateButtons[i]->setAccessibleName(templateAccessibleName(i));
        // The picture shows what its option button names: read once, as the button.
        markAsDecoration(m_templatePictures[i]);
    }
    m_templateButtons[kStartTemplate]->setChecked(true);
    hideDecorationsFromScreenReaders(m_templateGroup);

    m_textGroup = new QGroupBox(tr("文字(Max:5)"), client);
    m_textGroup->setObjectName(QStringLiteral("textGroup"));
    m_textGroup->setGeometry(toPixels(kTextGroupRect));
    m_textEdit = new QLineEdit(startText(), m_textGroup);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setGeometry(toPixels(kTextEditRect));
    m_textEdit->setFont(textEditFont());
    m_textEdit->setValidator(new CodePointValidator(kMaxTextLength, m_textEdit));

    m_previewGroup = new QGroupBox(tr("出来上がり"), client);
    m_previewGroup->setObjectName(QStringLiteral("previewGroup"));
    m_previewGroup->setGeometry(toPixels(kPreviewGroupRect));
    m_preview = new PixelPicture(m_previewGroup);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setGeometry(toPixels(kPreviewRect));
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setPixmap(QPixmap::fromImage(m_buttonImage.image()));
    m_previewExport = new PreviewExport(m_preview, m_buttonImage,
                                        [this](const QString &text) { showMessage(text); });

    std::array<QPushButton **, 5> buttons{&m_refreshButton, &m_saveButton, &m_quitButton,
                                          &m_defaultTextButton, &m_printButton};
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        auto *button = new QPushButton(tr(kCommands[i].caption), client);
        button->setObjectName(QLatin1String(kCommands[i].name));
        button->setGeometry(toPixels(kCommands[i].rect));
        // Enter presses nothing: no button is the default one.
        button->setAutoDefault(false);
        button->setDefault(false);
        *buttons[i] = button;
    }
    addCommandShortcuts(
        {m_refreshButton, m_saveButton, m_quitButton, m_defaultTextButton, m_printButton});
    connect(m_refreshButton, &QPushButton::clicked, this, &MainWindow::refreshPreview);
    connect(m_saveButton, &QPushButton::clicked, this, &MainWindow::saveBitmap);
    connect(m_quitButton, &QPushButton::clicked, this, &MainWindow::quit);
    connect(m_defaultTextButton, &QPushButton::clicked, this, &MainWindow::restoreDefaultText);
    connect(m_printButton, &QPushButton::clicked, this, &MainWindow::printButtonImage);
}

void MainWindow::setTabOrder()
{
    // The order in which Tab visits the controls that take the focus.
    std::vector<QWidget *> order{m_templateButtons[0], m_textEdit,   m_refreshButton,
                                 m_saveButton,         m_quitButton, m_defaultTextButton,
                                 m_printButton};
    for (int i = 1; i < kTemplateCount; ++i)
        order.push_back(m_templateButtons[i]);
    order.push_back(m_preview);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::composePreview()
{
    std::array<bool, kTemplateCount> selected{};
    for (int i = 0; i < kTemplateCount; ++i)
        selected[i] = m_templateButtons[i]->isChecked();
    composeButton(selected, templatePictures(), m_textEdit->text(), m_buttonImage);
    m_preview->setPixmap(QPixmap::fromImage(m_buttonImage.image()));
    m_preview->setAccessibleName(previewAccessibleName(selected, m_textEdit->text()));
}

void MainWindow::refreshPreview()
{
    composePreview();
}

void MainWindow::saveBitmap()
{
    m_saveDialog.setFilter(tr("ビットマップ (*.BMP)|*.bmp|"));
    // A cancelled dialog writes nothing, not even to the file chosen before.
    if (!m_saveDialog.showSave(this))
        return;
    const QString path = m_saveDialog.fileName();
    if (const auto failure = replaceImageFile(path, buttonImage(), ImageFormat::Bmp))
        showMessage(saveFailureMessage(path, *failure));
}

void MainWindow::quit()
{
    requestExit();
}

void MainWindow::restoreDefaultText()
{
    m_textEdit->setText(startText());
    composePreview();
}

void MainWindow::printButtonImage()
{
    if (const auto failure = PrintModule::installed().printImage(buttonImage()))
        showMessage(printFailureMessage(*failure));
}

void MainWindow::showAbout()
{
    AboutDialog::showOrRaise(m_aboutDialog, *this);
}

void MainWindow::requestExit()
{
    QCoreApplication::exit(0);
}

void MainWindow::showMessage(const QString &text)
{
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(), text);
}

} // namespace corvane
