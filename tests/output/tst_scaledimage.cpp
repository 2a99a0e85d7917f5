/*
 * Checks enlargement of an image by a whole factor, both as pixels and as encoded files. The
 * picture from scaledByBlocks is compared pixel by pixel with its source, then serves as the
 * reference for what encodeScaledImage writes, once Qt has decoded those bytes. One test walks the
 * raw PNG chunks to see how palette, transparency and resolution are stored, and another holds
 * bitmap output to the bytes of Qt's own writer. The inputs are composed buttons and small
 * generated pictures, whose colours, alphas and resolution the expected values depend on.
 */
#include "composer.h"
#include "cornerink.h"
#include "imageformat.h"
#include "scaledimage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

using namespace corvane;

// Qt Test runs each slot once for every row that the slot of the same name ending in _data adds,
// so a renamed test needs its data slot renamed too.
class ScaledImageTest : public QObject {
    Q_OBJECT
private slots:
    void everyPixelBecomesABlock_data();
    void everyPixelBecomesABlock();
    void pngHoldsOnlyTheChunksItNeeds_data();
    void pngHoldsOnlyTheChunksItNeeds();
    void factorsOutsideTheRangeGiveNothing_data();
    void factorsOutsideTheRangeGiveNothing();
    void bitmapsAreQtsOwnBytes_data();
    void bitmapsAreQtsOwnBytes();
};

namespace {

// A button with see-through corners, as --transparent makes them.
QImage transparentButton()
{
    // The conversion comes before the setPixel calls because a format without an alpha channel
    // could not hold the alphas they set.
    QImage image =
        composeButtonImage(8, QStringLiteral("WARP")).convertToFormat(QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(68, 22, qRgba(0, 0, 0, 0));
    // With the cleared pixels this makes two alphas below 255, namely 0 and 128. The "two alphas"
    // row further down counts on exactly these.
    image.setPixel(30, 10, qRgba(10, 20, 30, 128));
    return image;
}

// More colours than a palette holds: every pixel its own.
QImage gradient(QImage::Format format)
{
    QImage image(69, 23, format);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // Red and green alone tell the pixels apart: x * 3 reaches 204 and y * 11 reaches 242, so
    // neither wraps. That leaves 69 * 23 = 1587 different colours even in a format that drops the
    // alpha. Alpha runs from 255 down to 233, so no pixel is fully transparent.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 3, y * 11, (x + y) % 256, 255 - y));
    return image;
}

// Grey levels that two bits hold exactly.
QImage fourGreys()
{
    QImage image(69, 23, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The levels are 0, 85, 170 and 255, the four that a 2-bit grey sample can express.
            // The pattern moves by one pixel every three rows: at x = 5, y = 7 it is (5 + 2) % 4 =
            // 3, so 255.
            const int level = 85 * ((x + y / 3) % 4);
            image.setPixel(x, y, qRgb(level, level, level));
        }
    return image;
}

} // namespace

void ScaledImageTest::everyPixelBecomesABlock_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("factor");
    const QImage button = composeButtonImage(11, QStringLiteral("ABCDE"));
    QTest::newRow("1x is the image") << button << 1;
    QTest::newRow("2x") << button << 2;
    QTest::newRow("3x") << composeButtonImage(5, QStringLiteral("OK")) << 3;
    QTest::newRow("4x") << composeButtonImage(0, QString()) << 4;
    QTest::newRow("16x") << button << 16;
    QTest::newRow("1x, black and white") << composeButtonImage(5, QString()) << 1;
    QTest::newRow("16x, black and white") << composeButtonImage(5, QString()) << 16;
    QTest::newRow("3x, four greys") << fourGreys() << 3;
    // Smoothed grey text at 2x and 3x, where rows stored less their left or Paeth prediction
    // can be the smaller.
    QTest::newRow("2x, grey text") << composeButtonImage(5, QStringLiteral("ABCDE")) << 2;
    QTest::newRow("3x, grey text") << composeButtonImage(5, QStringLiteral("WARP")) << 3;
    // Grey levels with one of them see-through: tRNS names the level.
    QTest::newRow("8x, white with transparent corners")
        << test::withClearCorners(composeButtonImage(5, QString())) << 8;
    QTest::newRow("2x, white and text with transparent corners")
        << test::withClearCorners(composeButtonImage(5, QStringLiteral("OK"))) << 2;
    QTest::newRow("4x with alpha") << transparentButton() << 4;
    QTest::newRow("7x with alpha") << transparentButton() << 7;
    QTest::newRow("3x, 1587 colours") << gradient(QImage::Format_RGB888) << 3;
    QTest::newRow("3x, 1587 colours with alpha") << gradient(QImage::Format_ARGB32) << 3;
}

void ScaledImageTest::everyPixelBecomesABlock()
{
    QFETCH(QImage, image);
    QFETCH(int, factor);
    const QImage scaled = scaledByBlocks(image, factor);
    QCOMPARE(scaled.size(), image.size() * factor);
    QCOMPARE(scaled.format(), image.format());
    QCOMPARE(scaled.dotsPerMeterX(), image.dotsPerMeterX());
    QCOMPARE(scaled.dotsPerMeterY(), image.dotsPerMeterY());
    // Integer division finds the source pixel of each block: at 3x, columns 6, 7 and 8 all come
    // from column 2.
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            if (scaled.pixel(x, y) != image.pixel(x / factor, y / factor))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));

    // Encoded enlarged, each format gives those pixels, alpha and resolution; 1x gives the
    // file of the image as it is.
    for (const ImageFormat format : kImageFormats) {
        const QByteArray bytes = encodeScaledImage(image, format, factor);
        const QImage decoded = QImage::fromData(bytes);
        // Alpha is compared for PNG alone; for the other formats both sides go to RGB32, so just
        // the colours have to match. The match is exact, so a lossy format in kImageFormats would
        // fail here.
        const QImage::Format compared = image.hasAlphaChannel() && format == ImageFormat::Png
                                            ? QImage::Format_ARGB32
                                            : QImage::Format_RGB32;
        QCOMPARE(decoded.convertToFormat(compared), scaled.convertToFormat(compared));
        // As many more pixels to the metre: the same physical size as the original.
        QCOMPARE(decoded.dotsPerMeterX(), image.dotsPerMeterX() * factor);
        QCOMPARE(decoded.dotsPerMeterY(), image.dotsPerMeterY() * factor);
        if (factor == 1)
            QCOMPARE(bytes, encodeImage(image, format));
    }
}

namespace {

struct Chunk {
    QByteArray type;
    QByteArray data;
};

QList<Chunk> chunks(const QByteArray &png)
{
    QList<Chunk> found;
    // The first chunk follows the 8-byte PNG signature. A chunk is a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes plus its data: a pHYs chunk
    // with 9 bytes of data moves the position on by 21. The CRC is stepped over, not checked.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        found.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return found;
}

} // namespace

void ScaledImageTest::pngHoldsOnlyTheChunksItNeeds_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("alphas"); // tRNS entries; -1: no palette, 0: no tRNS
    const QImage corners = test::withClearCorners(composeButtonImage(11, QStringLiteral("ABCDE")));
    for (int factor : {1, 2, 4, 16}) {
        QTest::addRow("opaque, %dx", factor)
            << composeButtonImage(11, QStringLiteral("ABCDE")) << factor << 0;
        QTest::addRow("transparent corners, %dx", factor) << corners << factor << 1;
    }
    // One entry for alpha 0 and one for alpha 128.
    QTest::newRow("two alphas") << transparentButton() << 4 << 2;
}

void ScaledImageTest::pngHoldsOnlyTheChunksItNeeds()
{
    // One tRNS entry for transparent corners, the opaque entries after it left out; pHYs as
    // many times denser as the image is larger.
    QFETCH(QImage, image);
    QFETCH(int, factor);
    QFETCH(int, alphas);
    const QByteArray png = encodeScaledImage(image, ImageFormat::Png, factor);
    QByteArray transparency;
    bool palette = false;
    QByteArray resolution;
    for (const Chunk &chunk : chunks(png)) {
        palette |= chunk.type == "PLTE";
        if (chunk.type == "tRNS")
            transparency = chunk.data;
        if (chunk.type == "pHYs")
            resolution = chunk.data;
    }
    // tRNS entries belong to the palette's first colours in order, so the count stays this low
    // only when the colours that are not opaque come first in the palette.
    if (palette)
        QCOMPARE(int(transparency.size()), alphas);
    // Two 4-byte densities and a unit byte. The size is compared first because a failed QCOMPARE
    // leaves the test, so the reads below never run on a missing or short chunk.
    QCOMPARE(resolution.size(), 9);
    // At 4x, for example, 3780 * 4 = 15120.
    QCOMPARE(qFromBigEndian<quint32>(resolution.constData()), quint32(3780 * factor));
    QCOMPARE(qFromBigEndian<quint32>(resolution.constData() + 4), quint32(3780 * factor));
    // Unit 1 means that the densities are per metre.
    QCOMPARE(resolution.at(8), char(1));
    QCOMPARE(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32),
             scaledByBlocks(image, factor).convertToFormat(QImage::Format_ARGB32));
}

void ScaledImageTest::factorsOutsideTheRangeGiveNothing_data()
{
    QTest::addColumn<int>("factor");
    // 0 and 17 lie just outside the accepted factors; 1 and 16, the ends of the range, are used in
    // the rows of the tests above.
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    QTest::newRow("17") << 17;
}

void ScaledImageTest::factorsOutsideTheRangeGiveNothing()
{
    QFETCH(int, factor);
    const QImage button = composeButtonImage(11, QStringLiteral("A"));
    // Failure is told by the result itself: a null image here, empty bytes from the encoder in
    // every format.
    QVERIFY(scaledByBlocks(button, factor).isNull());
    for (const ImageFormat format : kImageFormats)
        QVERIFY(encodeScaledImage(button, format, factor).isEmpty());
}

void ScaledImageTest::bitmapsAreQtsOwnBytes_data()
{
    QTest::addColumn<QImage>("image");
    const QImage button = composeButtonImage(11, QStringLiteral("ABCDE"));
    QTest::newRow("button") << button;
    QTest::newRow("button, 3x") << scaledByBlocks(button, 3);
    QTest::newRow("button as RGB32") << button.convertToFormat(QImage::Format_RGB32);
    QTest::newRow("1587 colours") << gradient(QImage::Format_RGB888);
    // Rows of 3, 6, 9 and 12 bytes: padded by 1, 2, 3 and 0 bytes.
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
        for (int width = 1; width <= 4; ++width)
            QTest::addRow("%d wide, format %d", width, int(format))
                << gradient(format).copy(0, 0, width, 5);
    }
    QImage dense = gradient(QImage::Format_RGB888);
    // The two directions differ, so a writer that swapped them or wrote one twice would be caught.
    dense.setDotsPerMeterX(11811);
    dense.setDotsPerMeterY(2835);
    QTest::newRow("other resolutions") << dense;
}

void ScaledImageTest::bitmapsAreQtsOwnBytes()
{
    // The bitmap is written without Qt's writer; files and callers expect Qt's bytes.
    QFETCH(QImage, image);
    // The buffer writes straight into this array, so it holds Qt's whole file once write() has
    // returned true.
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(QImageWriter(&buffer, "bmp").write(image));
    QCOMPARE(encodeImage(image, ImageFormat::Bmp), expected);
}

// Supplies main(). The moc output is included below because the class with Q_OBJECT is defined in
// this source file, not in a header.
QTEST_MAIN(ScaledImageTest)
#include "tst_scaledimage.moc"
