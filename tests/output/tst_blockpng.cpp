#include "blockpng.h"
#include "composer.h"
#include "cornerink.h"
#include "scaledimage.h"

#include <QtEndian>
#include <QtTest>

#include <zlib.h>

using namespace corvane;

class BlockPngTest : public QObject {
    Q_OBJECT
private slots:
    void trialsFollowTheColours_data();
    void trialsFollowTheColours();
    void chosenStorageKeepsThePixels_data();
    void chosenStorageKeepsThePixels();
};

Q_DECLARE_METATYPE(PngTrials)

namespace {

constexpr unsigned kNone = kPngNone;
constexpr unsigned kPredicted = kPngSubOrPaeth;
constexpr unsigned kBoth = kPngNone | kPngSubOrPaeth;

PngTrials trials(unsigned grey, unsigned palette, bool greyBytes, bool rgb)
{
    PngTrials planned;
    planned.greyFilters = grey;
    planned.paletteFilters = palette;
    planned.alsoGreyBytes = greyBytes;
    planned.alsoRgb = rgb;
    return planned;
}

// Grey levels rising along every row, with two levels of alpha: a grey and an alpha byte a
// pixel, each well predicted from the left.
QImage greyWithAlpha()
{
    QImage image(69, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 3 + y, x * 3 + y, x * 3 + y, x == 0 ? 0 : 255));
    image.setPixel(30, 10, qRgba(128, 128, 128, 128));
    return image;
}

struct PngRead {
    int colourType = -1;
    int bitDepth = 0;
    QByteArray filters; // the filter byte of every row
};

// The header's colour type and depth, and the rows' filters from the inflated image data.
PngRead readPng(const QByteArray &png)
{
    PngRead read;
    QByteArray idat;
    quint32 width = 0, height = 0;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        if (type == "IHDR") {
            width = qFromBigEndian<quint32>(data.constData());
            height = qFromBigEndian<quint32>(data.constData() + 4);
            read.bitDepth = data.at(8);
            read.colourType = data.at(9);
        } else if (type == "IDAT") {
            idat += data;
        }
        at += 12 + length;
    }
    const int channels = read.colourType == 2   ? 3
                         : read.colourType == 6 ? 4
                         : read.colourType == 4 ? 2
                                                : 1;
    const qsizetype rowBytes = (qsizetype(width) * channels * read.bitDepth + 7) / 8;
    QByteArray rows(qsizetype(height) * (rowBytes + 1), '\0');
    uLongf size = uLongf(rows.size());
    if (uncompress(reinterpret_cast<Bytef *>(rows.data()), &size,
                   reinterpret_cast<const Bytef *>(idat.constData()), uLong(idat.size())) != Z_OK ||
        size != uLongf(rows.size()))
        return {};
    for (quint32 y = 0; y < height; ++y)
        read.filters.append(rows.at(qsizetype(y) * (rowBytes + 1)));
    return read;
}

} // namespace

void BlockPngTest::trialsFollowTheColours_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<bool>("packedGrey");
    QTest::addColumn<int>("factor");
    QTest::addColumn<PngTrials>("expected");
    // RGB beside the palette: at 1x from 9 colours, enlarged up to 4x from 49.
    QTest::newRow("1x, 8 colours")
        << 8 << false << false << 1 << trials(kNone, kNone, false, false);
    QTest::newRow("1x, 9 colours") << 9 << false << false << 1 << trials(kNone, kNone, false, true);
    QTest::newRow("1x, 256 colours")
        << 256 << false << false << 1 << trials(kNone, kNone, false, true);
    QTest::newRow("1x, more than a palette")
        << 257 << false << false << 1 << trials(kNone, kNone, false, false);
    QTest::newRow("2x, 48 colours")
        << 48 << false << false << 2 << trials(kNone, kPredicted, false, false);
    QTest::newRow("2x, 49 colours")
        << 49 << false << false << 2 << trials(kNone, kPredicted, false, true);
    QTest::newRow("4x, 48 colours")
        << 48 << false << false << 4 << trials(kNone, kNone, false, false);
    QTest::newRow("4x, 49 colours")
        << 49 << false << false << 4 << trials(kNone, kNone, false, true);
    QTest::newRow("5x, 200 colours")
        << 200 << false << false << 5 << trials(kNone, kNone, false, false);
    // Sub or Paeth alone on palette rows at 2x and 3x, for a byte a pixel only.
    QTest::newRow("2x, 16 colours")
        << 16 << false << false << 2 << trials(kNone, kNone, false, false);
    QTest::newRow("2x, 17 colours")
        << 17 << false << false << 2 << trials(kNone, kPredicted, false, false);
    QTest::newRow("3x, 16 colours")
        << 16 << false << false << 3 << trials(kNone, kNone, false, false);
    QTest::newRow("3x, 17 colours")
        << 17 << false << false << 3 << trials(kNone, kPredicted, false, false);
    QTest::newRow("3x, 100 colours")
        << 100 << false << false << 3 << trials(kNone, kPredicted, false, true);
    QTest::newRow("4x, 17 colours")
        << 17 << false << false << 4 << trials(kNone, kNone, false, false);
    // Grey: no RGB; Sub or Paeth beside None at 2x and 3x; grey bytes beside a packed
    // palette.
    QTest::newRow("grey, 1x, 16 colours")
        << 16 << true << false << 1 << trials(kNone, kNone, true, false);
    QTest::newRow("grey, 1x, 17 colours")
        << 17 << true << false << 1 << trials(kNone, kNone, false, false);
    QTest::newRow("grey, 1x, packed")
        << 4 << true << true << 1 << trials(kNone, kNone, false, false);
    QTest::newRow("grey, 1x, 100 colours")
        << 100 << true << false << 1 << trials(kNone, kNone, false, false);
    QTest::newRow("grey, 2x, 7 colours")
        << 7 << true << false << 2 << trials(kBoth, kNone, true, false);
    QTest::newRow("grey, 3x, 100 colours")
        << 100 << true << false << 3 << trials(kBoth, kPredicted, false, false);
    QTest::newRow("grey, 4x, 7 colours")
        << 7 << true << false << 4 << trials(kNone, kNone, true, false);
}

void BlockPngTest::trialsFollowTheColours()
{
    QFETCH(int, colours);
    QFETCH(bool, grey);
    QFETCH(bool, packedGrey);
    QFETCH(int, factor);
    QFETCH(PngTrials, expected);
    const PngTrials planned = plannedPngTrials({colours, grey, packedGrey}, factor);
    QCOMPARE(planned.greyFilters, expected.greyFilters);
    QCOMPARE(planned.paletteFilters, expected.paletteFilters);
    QCOMPARE(planned.alsoGreyBytes, expected.alsoGreyBytes);
    QCOMPARE(planned.alsoRgb, expected.alsoRgb);
}

void BlockPngTest::chosenStorageKeepsThePixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<QByteArray>("filters"); // the row filters used, each once, in order
    // Buttons where the storage tried beside the first one wins, opaque and with transparent
    // corners: RGB for a few dozen colours at 1x and for 56 at 3x, each palette row at 3x
    // less its left neighbour (the bar's corners) or its Paeth prediction (the letters), grey
    // bytes rather than a packed palette. Rows that repeat the one above are stored against
    // it (Up), new ones unfiltered (None) unless said otherwise.
    const QByteArray noneAndUp("\0\2", 2);
    for (const bool corners : {false, true}) {
        const auto look = [corners](const QImage &button) {
            return corners ? test::withClearCorners(button) : button;
        };
        const char *name = corners ? "transparent corners" : "opaque";
        QTest::addRow("template 11 \"A1\", 1x, %s", name)
            << look(composeButtonImage(11, QStringLiteral("A1"))) << 1 << (corners ? 6 : 2)
            << QByteArray(1, '\0'); // no row the same as the one above
        QTest::addRow("template 11 \"iU\", 1x, %s", name)
            << look(composeButtonImage(11, QStringLiteral("iU"))) << 1 << (corners ? 6 : 2)
            << noneAndUp;
        QTest::addRow("template 11 \"5\", 3x, %s", name)
            << look(composeButtonImage(11, QStringLiteral("5"))) << 3 << (corners ? 6 : 2)
            << noneAndUp;
        QTest::addRow("template 10 \"7WZwb\", 3x, %s", name)
            << look(composeButtonImage(10, QStringLiteral("7WZwb"))) << 3 << 3
            << QByteArray("\1\2\4");
    }
    // Two bytes a pixel, each predicted.
    QTest::newRow("grey with alpha, 2x") << greyWithAlpha() << 2 << 4 << QByteArray("\1\2\4");
    QTest::newRow("template 5 \"I\", 1x")
        << composeButtonImage(5, QStringLiteral("I")) << 1 << 0 << noneAndUp;
}

void BlockPngTest::chosenStorageKeepsThePixels()
{
    QFETCH(QImage, image);
    QFETCH(int, factor);
    QFETCH(int, colourType);
    QFETCH(QByteArray, filters);
    const QByteArray png = encodeBlockPng(image, factor);
    const PngRead read = readPng(png);
    QCOMPARE(read.colourType, colourType);
    QByteArray used;
    for (const char filter : {0, 1, 2, 3, 4})
        if (read.filters.contains(filter))
            used.append(filter);
    QCOMPARE(used, filters);
    QCOMPARE(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32),
             scaledByBlocks(image, factor).convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(BlockPngTest)
#include "tst_blockpng.moc"
