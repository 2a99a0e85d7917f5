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

    // PNG keeps every block and every alpha as it is.
    const QImage decoded = QImage::fromData(encodeImage(scaled, ImageFormat::Png), "PNG");
    QCOMPARE(decoded.convertToFormat(scaled.format()), scaled);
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
    QVERIFY(scaledByBlocks(composeButtonImage(11, QStringLiteral("A")), factor).isNull());
}

QTEST_MAIN(ScaledImageTest)
#include "tst_scaledimage.moc"
