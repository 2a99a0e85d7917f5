/*
 * Checks the templates in two forms: as pictures in memory and as the BMP bytes that encodeImage
 * makes of them. Both are measured against kRowWidths for the shape and kTemplateColours for the
 * fill, while fillColours compares with literals kept here, so a wrong entry in the colour table
 * still shows. A failed check ends its test function or data row at once, so the loops name the
 * first bad template and stop.
 */
#include "composer.h"
#include "imageformat.h"
#include "publishedshape.h"
#include "templates.h"

#include <QtEndian>
#include <QtTest>

using namespace corvane;
using corvane::test::kRowWidths;

class TemplatesTest : public QObject {
    Q_OBJECT
private slots:
    void shapeOfEveryTemplate();
    void fillColours_data();
    void fillColours();
    void storedFormHeader_data();
    void storedFormHeader();
    void storedFormPixelsAndPadding();
    void initialPreviewIsTemplateZero();
};

namespace {

const QRgb kBlack = qRgb(0, 0, 0);

} // namespace

void TemplatesTest::shapeOfEveryTemplate()
{
    for (int i = 0; i < kTemplateCount; ++i) {
        const QImage t = templatePictures()[i];
        QCOMPARE(t.size(), QSize(69, 23));
        const QRgb fill =
            qRgb(kTemplateColours[i].red, kTemplateColours[i].green, kTemplateColours[i].blue);
        int blackTotal = 0;
        int blackTopLeft = 0;
        for (int y = 0; y < 23; ++y) {
            int filled = 0;
            for (int x = 0; x < 69; ++x) {
                const QRgb p = t.pixel(x, y);
                // Only two exact colours are allowed, so a blended edge pixel fails here.
                QVERIFY2(
                    p == fill || p == kBlack,
                    qPrintable(QStringLiteral("template %1 pixel %2,%3").arg(i).arg(x).arg(y)));
                filled += p == fill;
                blackTotal += p == kBlack;
                // The middle column 34 and middle row 11 belong to no quarter, so the top left one
                // is x 0 to 33 and y 0 to 10.
                blackTopLeft += p == kBlack && x < 34 && y < 11;
                // Mirror images left to right and top to bottom.
                QCOMPARE(p, t.pixel(68 - x, y));
                QCOMPARE(p, t.pixel(x, 22 - y));
            }
            QCOMPARE(filled, kRowWidths[y]);
        }
        // Four corners of 17 make 68; with the mirror checks above, this leaves no black in the
        // middle row or column.
        QCOMPARE(blackTotal, 68);
        QCOMPARE(blackTopLeft, 17);
        // The filled rows are contiguous: black only at the ends.
        QCOMPARE(t.pixel(6, 0), fill);
        QCOMPARE(t.pixel(62, 0), fill);
        QCOMPARE(t.pixel(5, 0), kBlack);
        // The corner is symmetric about its diagonal.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                QCOMPARE(t.pixel(x, y), t.pixel(y, x));
    }
}

void TemplatesTest::fillColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("hex");
    // In template order, and in lower case because QColor::name() gives lower case digits. The
    // loop below needs an entry for each of the kTemplateCount templates.
    const char *hex[] = {"#946394", "#ce9cce", "#ff9c00", "#f7bd5a", "#ffff9c", "#ffffff",
                         "#ce6363", "#ff9c63", "#646dcc", "#9c9cff", "#c6b5ef", "#ff0000"};
    for (int i = 0; i < kTemplateCount; ++i)
        QTest::addRow("%d", i) << i << QString::fromLatin1(hex[i]);
}

void TemplatesTest::fillColours()
{
    QFETCH(int, index);
    QFETCH(QString, hex);
    QCOMPARE(templatePictures()[index].pixelColor(34, 11).name(), hex);
}

void TemplatesTest::storedFormHeader_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("value");
    // A row takes 69 x 3 = 207 bytes, padded to 208 because BMP rows fill whole four-byte units.
    // 23 x 208 = 4784 bytes of pixels after 54 bytes of headers make 4838.
    QTest::newRow("file size") << 2 << 4 << qint64(4838);
    QTest::newRow("reserved") << 6 << 4 << qint64(0);
    QTest::newRow("pixel offset") << 10 << 4 << qint64(54);
    QTest::newRow("info header size") << 14 << 4 << qint64(40);
    QTest::newRow("width") << 18 << 4 << qint64(69);
    // A positive height means the bottom row comes first; a top-down file would have -23 here.
    QTest::newRow("height, bottom-up") << 22 << 4 << qint64(23);
    QTest::newRow("planes") << 26 << 2 << qint64(1);
    QTest::newRow("bits per pixel") << 28 << 2 << qint64(24);
    QTest::newRow("compression") << 30 << 4 << qint64(0);
    QTest::newRow("image size") << 34 << 4 << qint64(4784);
    // 96 dpi is 96 / 0.0254 = 3779.5 pixels per metre, rounded to 3780.
    QTest::newRow("x pixels per metre") << 38 << 4 << qint64(3780);
    QTest::newRow("y pixels per metre") << 42 << 4 << qint64(3780);
    QTest::newRow("colours used") << 46 << 4 << qint64(0);
    QTest::newRow("colours important") << 50 << 4 << qint64(0);
}

void TemplatesTest::storedFormHeader()
{
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(qint64, value);
    for (int i = 0; i < kTemplateCount; ++i) {
        const QByteArray bmp = encodeImage(templatePictures()[i], ImageFormat::Bmp);
        QCOMPARE(bmp.size(), 4838);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        const uchar *field = reinterpret_cast<const uchar *>(bmp.constData()) + offset;
        // Four-byte fields are read as signed, so a negative height would show as such and not as
        // a huge number.
        const qint64 read = size == 2 ? qFromLittleEndian<quint16>(field)
                                      : qint64(qFromLittleEndian<qint32>(field));
        QCOMPARE(read, value);
    }
}

void TemplatesTest::storedFormPixelsAndPadding()
{
    for (int i = 0; i < kTemplateCount; ++i) {
        const QByteArray bmp = encodeImage(templatePictures()[i], ImageFormat::Bmp);
        const TemplateColour &c = kTemplateColours[i];
        for (int stored = 0; stored < 23; ++stored) {
            const int y = 22 - stored; // first stored row is the bottom one
            const char *row = bmp.constData() + 54 + 208 * stored;
            // Bytes 0 to 206 hold the pixels; the one padding byte after them must be zero.
            QCOMPARE(int(uchar(row[207])), 0);
            for (int x = 0; x < 69; ++x) {
                // The distance to the nearer end decides. A row with 57 filled pixels has (69 -
                // 57) / 2 = 6 black ones at each end: x 5 and 63 are black, 6 and 62 are not.
                const bool black = std::min(x, 68 - x) < (69 - kRowWidths[y]) / 2;
                const uchar bgr[3] = {black ? uchar(0) : c.blue, black ? uchar(0) : c.green,
                                      black ? uchar(0) : c.red};
                QCOMPARE(QByteArray(row + 3 * x, 3),
                         QByteArray(reinterpret_cast<const char *>(bgr), 3));
            }
        }
        // Reading the file back gives the template exactly.
        QCOMPARE(QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB888),
                 templatePictures()[i]);
    }
}

void TemplatesTest::initialPreviewIsTemplateZero()
{
    const PictureBox preview = makeButtonPictureBox();
    QCOMPARE(preview.image(), templatePictures()[0]);
    QCOMPARE(encodeImage(preview.image(), ImageFormat::Bmp),
             encodeImage(makeTemplate(0), ImageFormat::Bmp));
}

QTEST_MAIN(TemplatesTest)
#include "tst_templates.moc"
