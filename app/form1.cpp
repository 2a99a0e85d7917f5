#include "form1.h"

#include "accessibility.h"
#include "codepointvalidator.h"
#include "composer.h"
#include "editormessages.h"
#include "frmabout.h"
#include "imagefile.h"
#include "pixelpicture.h"
#include "previewexport.h"
#include "printmodule.h"
#include "programicon.h"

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
constexpr TwipRect kFrame1{0, 0, 3495, 2700};
constexpr TwipRect kFrame2{3480, 1920, 1620, 795};
constexpr TwipRect kText1{195, 255, 1305, 450};
constexpr TwipRect kFrame6{3720, 480, 1680, 975};
constexpr TwipRect kPicture1{240, 360, 1035, 345};

struct CommandButton {
    const char *name;
    const char16_t *caption;
    TwipRect rect;
};

constexpr std::array<CommandButton, 5> kCommands{{
    {"Command1", u"更新", {0, 2760, 1545, 720}},
    {"Command2", u"出力", {1560, 2760, 1545, 720}},
    {"Command3", u"終了", {3120, 3480, 1545, 720}},
    {"Command4", u"デフォルト", {3120, 2760, 1545, 720}},
    {"Command5", u"印刷", {0, 3480, 1545, 720}},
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
constexpr int kPicture2Width = 1065;
constexpr int kPicture2Height = 375;
static_assert(kOptionLeft.size() == kPictureLeft.size());
// The frame has room for these rows and columns and no more: another number of templates
// needs a layout of its own, not options placed outside the frame or left unmade.
static_assert(kTemplateCount == kChooserRows * int(kOptionLeft.size()),
              "the template chooser is laid out for another number of templates");

constexpr int kDefaultTemplate = 11;
static_assert(kDefaultTemplate < kTemplateCount);
const QString kDefaultText = QStringLiteral("ABCDE");
const QString kRunningTitle = QStringLiteral("Corvane Button Editor");

QFont text1Font()
{
    QFont font;
    // IPA P Gothic is the nearest face on systems without the Windows one.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPointSize(18);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

Form1::Form1(QWidget *parent) : QMainWindow(parent), m_picture1Image(makeButtonPictureBox())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    createControls();
    setTabOrder();
    // The option group is one tab stop, entered at its selected option.
    Option1[kDefaultTemplate]->setFocus();

    // The client area is what lies below the menu bar, so the window starts that much higher.
    const QRect client = toPixels(kClientArea);
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(client.adjusted(0, -menuHeight, 0, 0));

    Form_Load();
}

Form1::~Form1() = default;

void Form1::createControls()
{
    // The menu bar stays inside the window, so that the client area sits where it was laid out.
    menuBar()->setNativeMenuBar(false);
    ver = menuBar()->addAction(QStringLiteral("バージョン"));
    ver->setObjectName(QStringLiteral("ver"));
    connect(ver, &QAction::triggered, this, &Form1::ver_Click);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    Frame1 = new QGroupBox(QStringLiteral("背景"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(toPixels(kFrame1));
    for (int i = 0; i < kTemplateCount; ++i) {
        const int column = i / kChooserRows;
        const int top = kChooserTop + (i % kChooserRows) * kChooserRowStep;

        // Siblings in one frame: Qt makes them one exclusive group.
        Option1[i] = new QRadioButton(Frame1);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Option1[i]->setGeometry(toPixels({kOptionLeft[column], top, kOptionWidth, kOptionHeight}));

        Picture2[i] = new PixelPicture(Frame1);
        Picture2[i]->setObjectName(QStringLiteral("Picture2_%1").arg(i));
        Picture2[i]->setGeometry(
            toPixels({kPictureLeft[column], top, kPicture2Width, kPicture2Height}));
        Picture2[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        Picture2[i]->setLineWidth(1);
        Picture2[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Picture2[i]->setPixmap(QPixmap::fromImage(templatePictures()[i]));
        Option1[i]->setAccessibleName(templateAccessibleName(i));
        // The picture shows what its option button names: read once, as the button.
        markAsDecoration(Picture2[i]);
    }
    Option1[kDefaultTemplate]->setChecked(true);
    hideDecorationsFromScreenReaders(Frame1);

    Frame2 = new QGroupBox(QStringLiteral("文字(Max:5)"), client);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(toPixels(kFrame2));
    Text1 = new QLineEdit(kDefaultText, Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(toPixels(kText1));
    Text1->setFont(text1Font());
    Text1->setValidator(new CodePointValidator(kMaxTextLength, Text1));

    Frame6 = new QGroupBox(QStringLiteral("出来上がり"), client);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setGeometry(toPixels(kFrame6));
    Picture1 = new PixelPicture(Frame6);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(toPixels(kPicture1));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(QPixmap::fromImage(m_picture1Image.image()));
    m_previewExport = new PreviewExport(Picture1, m_picture1Image,
                                        [this](const QString &text) { showMessage(text); });

    std::array<QPushButton **, 5> buttons{&Command1, &Command2, &Command3, &Command4, &Command5};
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        auto *button = new QPushButton(QString::fromUtf16(kCommands[i].caption), client);
        button->setObjectName(QLatin1String(kCommands[i].name));
        button->setGeometry(toPixels(kCommands[i].rect));
        // Enter presses nothing: no button is the default one.
        button->setAutoDefault(false);
        button->setDefault(false);
        *buttons[i] = button;
    }
    addCommandShortcuts({Command1, Command2, Command3, Command4, Command5});
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
}

void Form1::setTabOrder()
{
    // The designer's TabIndex order, among the controls that take the focus.
    std::vector<QWidget *> order{Option1[0], Text1,    Command1, Command2,
                                 Command3,   Command4, Command5};
    for (int i = 1; i < kTemplateCount; ++i)
        order.push_back(Option1[i]);
    order.push_back(Picture1);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::Form_Load()
{
    Koushin();
    setWindowTitle(kRunningTitle);
}

void Form1::Koushin()
{
    std::array<bool, kTemplateCount> selected{};
    for (int i = 0; i < kTemplateCount; ++i)
        selected[i] = Option1[i]->isChecked();
    composeButton(selected, templatePictures(), Text1->text(), m_picture1Image);
    Picture1->setPixmap(QPixmap::fromImage(m_picture1Image.image()));
    Picture1->setAccessibleName(previewAccessibleName(selected, Text1->text()));
}

void Form1::Command1_Click()
{
    Koushin();
}

void Form1::Command2_Click()
{
    CommonDialog1.setFilter(QStringLiteral("ビットマップ (*.BMP)|*.bmp|"));
    // A cancelled dialog writes nothing, not even to the file chosen before.
    if (!CommonDialog1.showSave(this))
        return;
    const QString path = CommonDialog1.fileName();
    if (const auto failure = replaceImageFile(path, buttonImage(), ImageFormat::Bmp))
        showMessage(saveFailureMessage(path, *failure));
}

void Form1::Command3_Click()
{
    requestExit();
}

void Form1::Command4_Click()
{
    Text1->setText(kDefaultText);
    Koushin();
}

void Form1::Command5_Click()
{
    if (const auto failure = PrintModule::installed().printImage(buttonImage()))
        showMessage(printFailureMessage(*failure));
}

void Form1::ver_Click()
{
    // The program's one About dialog: loaded on first use and again after every close.
    static QPointer<frmAbout> about;
    frmAbout::showAbout(about, *this);
}

void Form1::requestExit()
{
    QCoreApplication::exit(0);
}

void Form1::showMessage(const QString &text)
{
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(), text);
}

} // namespace corvane
