#include "composer.h"
#include "imageformat.h"

#include <QtTest>

#include <array>

using namespace corvane;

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

} // namespace

class TransparentCornersTest : public QObject {
    Q_OBJECT
private slots:
    void cornersClearEverythingElseKept_data();
    void cornersClearEverythingElseKept();
    void inkOverACornerStaysOpaque();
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

    const QImage button = scaled(composeButtonImage(templateIndex, text), scale);
    const QImage clear = withTransparentCorners(button);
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

void TransparentCornersTest::inkOverACornerStaysOpaque()
{
    // Grey ink, as glyph edges are drawn, over three corners; the fourth keeps its black.
    QImage button =
        composeButtonImage(9, QStringLiteral("OK")).convertToFormat(QImage::Format_RGB32);
    const std::array<QPoint, 4> inked{QPoint(0, 0), QPoint(5, 0), QPoint(68, 22), QPoint(0, 22)};
    const std::array<QRgb, 4> ink{qRgb(128, 128, 128), qRgb(1, 0, 0), qRgb(0, 0, 1),
                                  qRgb(200, 200, 200)};
    for (std::size_t i = 0; i < inked.size(); ++i)
        button.setPixel(inked[i], ink[i]);

    const QImage clear = withTransparentCorners(button);
    int transparent = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 69; ++x)
            transparent += qAlpha(clear.pixel(x, y)) == 0;
    QCOMPARE(transparent, 68 - int(inked.size()));
    for (std::size_t i = 0; i < inked.size(); ++i)
        QCOMPARE(clear.pixel(inked[i]), ink[i]);
    QCOMPARE(qAlpha(clear.pixel(1, 0)), 0);
}

void TransparentCornersTest::otherSizesGiveNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("null") << QSize(0, 0);
    QTest::newRow("a pixel wider") << QSize(70, 23);
    QTest::newRow("a pixel shorter") << QSize(69, 22);
    QTest::newRow("twice as wide only") << QSize(138, 23);
    QTest::newRow("not a whole multiple") << QSize(103, 34);
}

void TransparentCornersTest::otherSizesGiveNothing()
{
    QFETCH(QSize, size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QVERIFY(withTransparentCorners(image).isNull());
}

QTEST_MAIN(TransparentCornersTest)
#include "tst_transparentcorners.moc"
