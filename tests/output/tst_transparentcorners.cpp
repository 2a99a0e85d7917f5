#include "composer.h"
#include "cornerink.h"
#include "imageformat.h"

#include <QtTest>

#include <array>

using namespace corvane;
using corvane::test::CornerInk;
using corvane::test::readCornerInk;

namespace {

// The published corner profile: black pixels at each end of a row, by the row's distance from
// the nearer of the top and bottom edges; none from 6 on.
constexpr std::array<int, 6> kBlackAtEachEnd{6, 4, 3, 2, 1, 1};

// Whether pixel (x, y) of the 69 x 23 button lies in one of its four cut-off corners.
bool inCorner(int x, int y)
{
    const int e = std::min(y, 22 - y);
    const int depth = e < int(kBlackAtEachEnd.size()) ? kBlackAtEachEnd[e] : 0;
    return x < depth || x > 68 - depth;
}

QImage scaled(const QImage &image, int n)
{
    return image.scaled(image.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A mask of `size` with no ink anywhere.
QImage noInk(QSize size)
{
    QImage ink(size, QImage::Format_Alpha8);
    ink.fill(0);
    return ink;
}

} // namespace

class TransparentCornersTest : public QObject {
    Q_OBJECT
private slots:
    void cornersClearEverythingElseKept_data();
    void cornersClearEverythingElseKept();
    void placeDecidesNotColour();
    void glyphOverACornerStaysOpaque_data();
    void glyphOverACornerStaysOpaque();
    void otherSizesGiveNothing_data();
    void otherSizesGiveNothing();
};

void TransparentCornersTest::cornersClearEverythingElseKept_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");

    QTest::newRow("bare dusky purple") << 0 << "" << 1;
    QTest::newRow("white, five letters") << 5 << "ABCDE" << 1;
    QTest::newRow("pure red, five letters") << 11 << "ABCDE" << 1;
    QTest::newRow("medium blue, WARP") << 8 << "WARP" << 1;
    QTest::newRow("orange, one letter") << 2 << "A" << 1;
    QTest::newRow("light amber at 3x") << 3 << "NCC" << 3;
}

void TransparentCornersTest::cornersClearEverythingElseKept()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, text);
    QFETCH(int, scale);

    std::array<bool, kTemplateCount> selected{};
    selected[templateIndex] = true;
    PictureBox box = makeButtonPictureBox();
    composeButton(selected, templatePictures(), text, box);
    const QImage button = scaled(box.image(), scale);
    const QImage clear = withTransparentCorners(button, scaled(box.ink(), scale));
    QCOMPARE(clear.size(), button.size());
    QVERIFY(clear.hasAlphaChannel());

    int transparent = 0;
    int blackInk = 0; // black text pixels, which must stay
    for (int y = 0; y < button.height(); ++y) {
        for (int x = 0; x < button.width(); ++x) {
            const QRgb before = button.pixel(x, y);
            const QRgb after = clear.pixel(x, y);
            if (inCorner(x / scale, y / scale)) {
                QCOMPARE(qRgb(qRed(before), qGreen(before), qBlue(before)), qRgb(0, 0, 0));
                QCOMPARE(qAlpha(after), 0);
                ++transparent;
            } else {
                QCOMPARE(qAlpha(after), 255);
                QCOMPARE(qRgb(qRed(after), qGreen(after), qBlue(after)), before);
                blackInk += qRed(after) + qGreen(after) + qBlue(after) == 0;
            }
        }
    }
    QCOMPARE(transparent, 68 * scale * scale);
    QCOMPARE(blackInk > 0, !text.isEmpty());

    // PNG keeps the transparency and the exact colours.
    const QImage decoded = QImage::fromData(encodeImage(clear, ImageFormat::Png), "PNG");
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), clear);
}

void TransparentCornersTest::placeDecidesNotColour()
{
    // Inked corner pixels keep their colour, black too; an uninked one goes whatever it holds.
    QImage button =
        composeButtonImage(9, QStringLiteral("OK")).convertToFormat(QImage::Format_RGB32);
    QImage ink = noInk(button.size());
    const std::array<QPoint, 4> inked{QPoint(0, 0), QPoint(5, 0), QPoint(68, 22), QPoint(0, 22)};
    const std::array<QRgb, 4> colour{qRgb(0, 0, 0), qRgb(1, 0, 0), qRgb(0, 0, 0),
                                     qRgb(200, 200, 200)};
    const std::array<uchar, 4> coverage{255, 1, 128, 40};
    for (std::size_t i = 0; i < inked.size(); ++i) {
        button.setPixel(inked[i], colour[i]);
        ink.scanLine(inked[i].y())[inked[i].x()] = coverage[i];
    }
    const QPoint stray(1, 0);
    button.setPixel(stray, qRgb(128, 128, 128));

    const QImage clear = withTransparentCorners(button, ink);
    int transparent = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 69; ++x)
            transparent += qAlpha(clear.pixel(x, y)) == 0;
    QCOMPARE(transparent, 68 - int(inked.size()));
    for (std::size_t i = 0; i < inked.size(); ++i)
        QCOMPARE(clear.pixel(inked[i]), colour[i]);
    QCOMPARE(qAlpha(clear.pixel(stray)), 0);
}

void TransparentCornersTest::glyphOverACornerStaysOpaque_data()
{
    QTest::addColumn<QRgb>("textColour");
    QTest::addColumn<int>("scale");
    QTest::newRow("black") << qRgb(0, 0, 0) << 1;
    QTest::newRow("black at 4x") << qRgb(0, 0, 0) << 4;
    QTest::newRow("dark blue") << qRgb(0, 0, 60) << 1;
}

void TransparentCornersTest::glyphOverACornerStaysOpaque()
{
    QFETCH(QRgb, textColour);
    QFETCH(int, scale);
    // An "M" whose lower half runs over the right-bottom corner and is cut there, as a font
    // that is not condensed to fit may draw it.
    PictureBox box = makeButtonPictureBox();
    box.setLastTextColumn(std::nullopt);
    const auto draw = [&box, textColour](const QImage &picture) {
        box.setPicture(picture);
        box.setFontSize(16);
        box.setForeColor(textColour);
        box.setCurrentX(61 * 15);
        box.setCurrentY(8 * 15);
        box.drawText(QStringLiteral("M"));
        return box.image();
    };
    // Any coverage at all changes a white pixel, so a drawing on white shows where ink lies.
    QImage white(kButtonWidth, kButtonHeight, QImage::Format_RGB888);
    white.fill(Qt::white);
    const QImage inkOnWhite = draw(white);
    const QImage button = draw(templatePictures()[6]);

    const QImage clear = withTransparentCorners(scaled(button, scale), scaled(box.ink(), scale));
    QCOMPARE(clear.size(), button.size() * scale);
    const CornerInk corners = readCornerInk(clear, button, scale, inkOnWhite, qRgb(255, 255, 255));
    QVERIFY2(corners.wrong.isEmpty(), qPrintable(corners.wrong));
    QCOMPARE(corners.transparent + corners.inked, 68 * scale * scale);
    // The fixture holds what colour alone cannot tell: ink that is black over the black corner.
    QVERIFY2(corners.inked >= 4, qPrintable(QString::number(corners.inked)));
    if (textColour == qRgb(0, 0, 0))
        QVERIFY(corners.inkedBlack > 0);
}

void TransparentCornersTest::otherSizesGiveNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("inkSize");
    QTest::newRow("null") << QSize(0, 0) << QSize(0, 0);
    QTest::newRow("a pixel wider") << QSize(70, 23) << QSize(70, 23);
    QTest::newRow("a pixel shorter") << QSize(69, 22) << QSize(69, 22);
    QTest::newRow("twice as wide only") << QSize(138, 23) << QSize(138, 23);
    QTest::newRow("not a whole multiple") << QSize(103, 34) << QSize(103, 34);
    QTest::newRow("no ink") << QSize(69, 23) << QSize(0, 0);
    QTest::newRow("ink of the unscaled button") << QSize(138, 46) << QSize(69, 23);
}

void TransparentCornersTest::otherSizesGiveNothing()
{
    QFETCH(QSize, size);
    QFETCH(QSize, inkSize);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QVERIFY(withTransparentCorners(image, noInk(inkSize)).isNull());
    // A mask is 8-bit alpha; a grey picture of the right size is not one.
    if (size == QSize(69, 23))
        QVERIFY(withTransparentCorners(image, QImage(size, QImage::Format_Grayscale8)).isNull());
}

QTEST_MAIN(TransparentCornersTest)
#include "tst_transparentcorners.moc"
