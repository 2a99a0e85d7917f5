#include "composer.h"
#include "imageformat.h"
#include "scaledimage.h"

#include <QtTest>

using namespace corvane;

class ScaledImageTest : public QObject {
    Q_OBJECT
private slots:
    void everyPixelBecomesABlock_data();
    void everyPixelBecomesABlock();
    void factorsOutsideTheRangeGiveNothing_data();
    void factorsOutsideTheRangeGiveNothing();
};

namespace {

// A button with see-through corners, as --transparent makes them.
QImage transparentButton()
{
    QImage image =
        composeButtonImage(8, QStringLiteral("WARP")).convertToFormat(QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(68, 22, qRgba(0, 0, 0, 0));
    image.setPixel(30, 10, qRgba(10, 20, 30, 128));
    return image;
}

// More colours than a palette holds: every pixel its own.
QImage gradient(QImage::Format format)
{
    QImage image(69, 23, format);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 3, y * 11, (x + y) % 256, 255 - y));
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
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            if (scaled.pixel(x, y) != image.pixel(x / factor, y / factor))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));

    // Encoded enlarged, each format gives those pixels, alpha and resolution; 1x gives the
    // file of the image as it is.
    for (const ImageFormat format : kImageFormats) {
        const QByteArray bytes = encodeScaledImage(image, format, factor);
        const QImage decoded = QImage::fromData(bytes);
        const QImage::Format compared = image.hasAlphaChannel() && format == ImageFormat::Png
                                            ? QImage::Format_ARGB32
                                            : QImage::Format_RGB32;
        QCOMPARE(decoded.convertToFormat(compared), scaled.convertToFormat(compared));
        QCOMPARE(decoded.dotsPerMeterX(), image.dotsPerMeterX());
        QCOMPARE(decoded.dotsPerMeterY(), image.dotsPerMeterY());
        if (factor == 1)
            QCOMPARE(bytes, encodeImage(image, format));
    }
}

void ScaledImageTest::factorsOutsideTheRangeGiveNothing_data()
{
    QTest::addColumn<int>("factor");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    QTest::newRow("17") << 17;
}

void ScaledImageTest::factorsOutsideTheRangeGiveNothing()
{
    QFETCH(int, factor);
    const QImage button = composeButtonImage(11, QStringLiteral("A"));
    QVERIFY(scaledByBlocks(button, factor).isNull());
    for (const ImageFormat format : kImageFormats)
        QVERIFY(encodeScaledImage(button, format, factor).isEmpty());
}

QTEST_MAIN(ScaledImageTest)
#include "tst_scaledimage.moc"
