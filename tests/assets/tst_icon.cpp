/*
 * Checks the program icon at three levels: the raw bytes of the ICO file, the picture those bytes
 * encode, and what Qt makes of it as image and window icon. The raw file and the decoded 32 x 32
 * design are filled in once, before the first test, and the tests after that only read them. Text
 * maps of the smaller sizes are parsed into palette entries, blown up or framed into an expected
 * image, and compared with both the ICO's images and the window icon. The last tests feed the map
 * parser hand-built text and need no icon at all.
 */
#include "iconmap.h"
#include "programicon.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

#include <array>

// Qt Test runs initTestCase() before the other slots and skips them all if it fails, so the tests
// may take the decoded arrays as filled. A slot ending in _data builds the table for the test of
// the same name, which then runs once per row.
class IconTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileLayout_data();
    void fileLayout();
    void palette();
    void everyImage_data();
    void everyImage();
    void pixelCounts();
    void pointAndLegs();
    void ovalSpansTheWidth();
    void holeInsideTheArrowhead();
    void loadsAsA32x32Icon();
    void themePngMatchesTheIcon();
    void smallMapsFollowTheDesign_data();
    void smallMapsFollowTheDesign();
    void windowIconHasEverySize_data();
    void windowIconHasEverySize();
    void mapErrors_data();
    void mapErrors();
    void mapAcceptsCommentsAndCrLf();

private:
    QByteArray m_ico;
    // Palette entry per pixel, top row first, or -1 where the mask is set.
    std::array<int, 32 * 32> m_pixels{};
    // Colour index stored under each pixel, whatever the mask says.
    std::array<int, 32 * 32> m_stored{};
    // Both coordinates must be 0 to 31, as nothing is checked here: at(-1, 5) would quietly read x
    // = 31 of row 4. Callers that look at neighbours test for the edge first.
    int at(int x, int y) const { return m_pixels[y * 32 + x]; }
};

namespace {

// The ICO holds eight images; the 32 x 32 design is the first, right after the directory.
constexpr int kImageCount = 8;
constexpr int kFirstImage = 6 + 16 * kImageCount;
// An image is a 40-byte header, 16 palette entries of 4 bytes, the colour plane at 16 bytes a row
// (two pixels a byte), then the mask at 4 bytes a row (eight pixels a byte). With eight directory
// entries the first image starts at 134, its colours at 238 and its mask at 750.
constexpr int kPixelData = kFirstImage + 40 + 16 * 4;
constexpr int kMaskData = kPixelData + 32 * 16;

// The published palette, entries 0 to 8; 9 to 15 are black.
constexpr QRgb kPalette[9] = {0x000000, 0x483858, 0x687878, 0xb0b0c0, 0xa04818,
                              0xb0b0d0, 0xffa018, 0xffd018, 0xfff018};

bool isOval(int entry)
{
    return entry == 4 || entry == 6 || entry == 7 || entry == 8;
}

// Black, entry 0, belongs to neither this group nor the oval's, and the -1 of a transparent pixel
// matches neither. The hole test depends on that: a gap that touches a black pixel is not counted
// as lying inside the arrowhead.
bool isArrowhead(int entry)
{
    return entry == 1 || entry == 2 || entry == 3 || entry == 5;
}

} // namespace

void IconTest::initTestCase()
{
    QFile file(corvane::programIconPath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    m_ico = file.readAll();
    // The design's mask ends at 750 + 128 = 878, so this check keeps every read in the loop below
    // inside the file.
    QVERIFY(m_ico.size() > kMaskData + 32 * 4);

    // Both planes are stored bottom-up: the first stored row is y = 31.
    const auto *bytes = reinterpret_cast<const uchar *>(m_ico.constData());
    for (int y = 0; y < 32; ++y) {
        const int row = 31 - y;
        for (int x = 0; x < 32; ++x) {
            // The left pixel of a pair sits in the high four bits, and the leftmost of eight mask
            // pixels in the highest bit. For x = 5, y = 0 the stored row is 31, the colour is the
            // low half of byte 238 + 496 + 2 = 736, and the mask bit is 0x04 of byte 874.
            const uchar pair = bytes[kPixelData + row * 16 + x / 2];
            const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0f;
            const bool transparent = bytes[kMaskData + row * 4 + x / 8] & (0x80 >> (x % 8));
            m_stored[y * 32 + x] = index;
            m_pixels[y * 32 + x] = transparent ? -1 : index;
        }
    }
}

void IconTest::fileLayout_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint32>("value");

    QTest::newRow("directory reserved") << 0 << 2 << 0u;
    QTest::newRow("directory type icon") << 2 << 2 << 1u;
    QTest::newRow("directory count") << 4 << 2 << quint32(kImageCount);
    QTest::newRow("entry width") << 6 << 1 << 32u;
    QTest::newRow("entry height") << 7 << 1 << 32u;
    QTest::newRow("entry colours") << 8 << 1 << 16u;
    QTest::newRow("entry reserved") << 9 << 1 << 0u;
    QTest::newRow("entry planes") << 10 << 2 << 1u;
    QTest::newRow("entry bits") << 12 << 2 << 4u;
    // The 40 header bytes, 64 of palette, 512 of colours and 128 of mask add up to 744.
    QTest::newRow("entry image bytes") << 14 << 4 << 744u;
    QTest::newRow("entry image offset") << 18 << 4 << quint32(kFirstImage);
    constexpr int h = kFirstImage;
    QTest::newRow("header size") << h << 4 << 40u;
    QTest::newRow("header width") << h + 4 << 4 << 32u;
    // The header counts the colour plane and the mask as one picture of double height, hence 64
    // where the directory entry says 32.
    QTest::newRow("header height, image and mask") << h + 8 << 4 << 64u;
    QTest::newRow("header planes") << h + 12 << 2 << 1u;
    QTest::newRow("header bits") << h + 14 << 2 << 4u;
    QTest::newRow("header compression") << h + 16 << 4 << 0u;
    QTest::newRow("header image size") << h + 20 << 4 << 0u;
    QTest::newRow("header x resolution") << h + 24 << 4 << 0u;
    QTest::newRow("header y resolution") << h + 28 << 4 << 0u;
    QTest::newRow("header colours used") << h + 32 << 4 << 16u;
    QTest::newRow("header colours important") << h + 36 << 4 << 0u;
}

void IconTest::fileLayout()
{
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(quint32, value);
    const uchar *p = reinterpret_cast<const uchar *>(m_ico.constData()) + offset;
    // ICO numbers are little-endian, and qFromLittleEndian reads them right on any host and at any
    // alignment, which matters for fields such as the image offset at byte 18. A width other than
    // 1 or 2 is read as four bytes.
    const quint32 actual = width == 1   ? *p
                           : width == 2 ? qFromLittleEndian<quint16>(p)
                                        : qFromLittleEndian<quint32>(p);
    QCOMPARE(actual, value);
}

void IconTest::palette()
{
    for (int entry = 0; entry < 16; ++entry) {
        const QRgb rgb = entry < 9 ? kPalette[entry] : 0;
        // Entry 4, 0xa04818, is expected at 134 + 40 + 16 = 190 as the bytes 18 48 a0 00.
        const int at = kFirstImage + 40 + entry * 4;
        // Stored blue, green, red, then a zero byte.
        QCOMPARE(uchar(m_ico[at]), uchar(qBlue(rgb)));
        QCOMPARE(uchar(m_ico[at + 1]), uchar(qGreen(rgb)));
        QCOMPARE(uchar(m_ico[at + 2]), uchar(qRed(rgb)));
        QCOMPARE(uchar(m_ico[at + 3]), uchar(0));
    }
}

void IconTest::pixelCounts()
{
    std::array<int, 16> counts{};
    int transparent = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        if (m_pixels[i] < 0) {
            ++transparent;
            // A set mask bit keeps the background and the colour is then combined with it by XOR,
            // so a nonzero index here could tint the background where a program draws the icon in
            // that classic way.
            QVERIFY2(m_stored[i] == 0, qPrintable(QStringLiteral("index %1 under the mask at %2,%3")
                                                      .arg(m_stored[i])
                                                      .arg(i % 32)
                                                      .arg(i / 32)));
        } else {
            ++counts[m_pixels[i]];
        }
    }
    // The counts of the nine used entries sum to 525, and with the 499 transparent pixels to 1024.
    // A change to the design has to keep these figures and the two totals below in step.
    const std::array<int, 16> expected{52, 46, 72, 45, 39, 144, 56, 53, 18, 0, 0, 0, 0, 0, 0, 0};
    for (int entry = 0; entry < 16; ++entry)
        QVERIFY2(counts[entry] == expected[entry],
                 qPrintable(QStringLiteral("entry %1: %2 pixels").arg(entry).arg(counts[entry])));
    QCOMPARE(transparent, 499);
    QCOMPARE(32 * 32 - transparent, 525);
}

void IconTest::pointAndLegs()
{
    // Only the point touches the top edge.
    for (int x = 0; x < 32; ++x)
        QCOMPARE(at(x, 0) >= 0, x == 16 || x == 17);
    QVERIFY(isArrowhead(at(16, 0)) && isArrowhead(at(17, 0)));

    // Two separate legs stand on the bottom edge, one at x = 5 and one over x = 24 and 25.
    QVERIFY(at(5, 31) >= 0);
    QVERIFY(at(24, 31) >= 0 && at(25, 31) >= 0);
    int runs = 0;
    // Counts where an opaque run begins: a pixel that is opaque while its left neighbour is not.
    // The test for x == 0 comes first because at(-1, 31) would read the end of row 30.
    for (int x = 0; x < 32; ++x)
        runs += at(x, 31) >= 0 && (x == 0 || at(x - 1, 31) < 0);
    QCOMPARE(runs, 2);
}

void IconTest::ovalSpansTheWidth()
{
    // The limits start outside the picture, so the first oval pixel sets all four, and a picture
    // without any oval pixel fails at the first comparison instead of passing by chance.
    int top = 32, bottom = -1, left = 32, right = -1;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!isOval(at(x, y)))
                continue;
            top = qMin(top, y);
            bottom = qMax(bottom, y);
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    QCOMPARE(top, 10);
    QCOMPARE(bottom, 26);
    QCOMPARE(left, 0);
    QCOMPARE(right, 31);
    // Yellow at the left end, brown at the right end.
    QCOMPARE(at(0, 16), 8);
    QCOMPARE(at(31, 17), 4);
}

void IconTest::holeInsideTheArrowhead()
{
    // Transparent pixels that cannot reach the border; a hole counts when everything around it
    // is arrowhead, which tells it apart from the gaps between the oval and the legs.
    std::array<int, 32 * 32> region{};
    region.fill(-1);
    int holes = 0;
    for (int start = 0; start < 32 * 32; ++start) {
        if (m_pixels[start] >= 0 || region[start] >= 0)
            continue;
        QList<int> todo{start};
        region[start] = start;
        bool reachesBorder = false;
        bool onlyArrowheadAround = true;
        int size = 0;
        while (!todo.isEmpty()) {
            const int p = todo.takeLast();
            ++size;
            const int x = p % 32, y = p / 32;
            reachesBorder |= x == 0 || y == 0 || x == 31 || y == 31;
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : around) {
                // Without this, a step left from x = 0 would land on the last pixel of the row
                // above and join regions that do not touch.
                if (n[0] < 0 || n[1] < 0 || n[0] > 31 || n[1] > 31)
                    continue;
                const int q = n[1] * 32 + n[0];
                if (m_pixels[q] >= 0) {
                    onlyArrowheadAround &= isArrowhead(m_pixels[q]);
                } else if (region[q] < 0) {
                    // Marked when queued, not when taken, so a pixel reached from two sides enters
                    // the list once and size stays a true pixel count.
                    region[q] = start;
                    todo.append(q);
                }
            }
        }
        if (!reachesBorder && onlyArrowheadAround) {
            ++holes;
            QVERIFY2(size <= 8, "a few pixels, not a cut-out");
        }
    }
    QCOMPARE(holes, 1);
}

void IconTest::loadsAsA32x32Icon()
{
    // A plain load gives the first image in the file, which is why the design has to stay first in
    // the directory.
    const QImage image = QImage(corvane::programIconPath()).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Transparent pixels must be zero in colour as well as in alpha, since the comparison
            // covers the whole 32-bit value.
            const QRgb expected =
                at(x, y) < 0 ? qRgba(0, 0, 0, 0) : (0xff000000 | kPalette[at(x, y)]);
            QCOMPARE(image.pixel(x, y), expected);
        }
    }
    const QIcon icon(corvane::programIconPath());
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
}

void IconTest::themePngMatchesTheIcon()
{
    const QImage png(QStringLiteral(CORVANE_ICON_PNG));
    QCOMPARE(png.size(), QSize(32, 32));
    // QImage treats pictures of different formats as unequal, so both sides are brought to ARGB32
    // before they are compared.
    QCOMPARE(png.convertToFormat(QImage::Format_ARGB32),
             QImage(corvane::programIconPath()).convertToFormat(QImage::Format_ARGB32));
}

namespace {

// Returns side x side palette entries, top row first, with a negative value for transparency. An
// unreadable or malformed map ends the whole run through qFatal, because QVERIFY returns without a
// value and so does not fit a function that has a result.
std::vector<int> readMap(int side)
{
    QFile file(QStringLiteral(CORVANE_ICON_SOURCES "/corvane-icon-%1.txt").arg(side));
    std::vector<int> pixels;
    std::string error;
    if (!file.open(QIODevice::ReadOnly) ||
        !corvane::icon::parseIconMapOfSize(file.readAll().toStdString(), side, pixels, error))
        qFatal("corvane-icon-%d.txt: %s", side, error.c_str());
    return pixels;
}

// A map drawn as the theme shows it: each pixel a factor x factor block, on a transparent
// frame of `margin` pixels.
QImage drawn(const std::vector<int> &pixels, int side, int factor, int margin)
{
    // For the 20-pixel icon this is 16 * 1 + 2 * 2 = 20. Dividing the target coordinate by the
    // factor finds the map pixel: with the 24 map doubled, x = 47 shows column 23.
    const int extent = side * factor + 2 * margin;
    QImage image(extent, extent, QImage::Format_ARGB32);
    image.fill(0);
    for (int y = 0; y < side * factor; ++y)
        for (int x = 0; x < side * factor; ++x)
            if (const int entry = pixels[std::size_t(y / factor * side + x / factor)]; entry >= 0)
                image.setPixel(x + margin, y + margin, 0xff000000 | kPalette[entry]);
    return image;
}

} // namespace

void IconTest::smallMapsFollowTheDesign_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("16") << 16;
    QTest::newRow("24") << 24;
}

void IconTest::smallMapsFollowTheDesign()
{
    // Placed by hand, but from the design: every pixel of a smaller map shows a colour (or
    // the transparency) found in the part of the 32 x 32 design that it stands for.
    QFETCH(int, side);
    const std::vector<int> small = readMap(side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The start is rounded down and the end up, so a design pixel that is only partly
            // covered still counts. At side 24, x = 1 covers 1.33 to 2.67 and may match columns 1
            // and 2; at side 16 it covers exactly columns 2 and 3.
            const int left = x * 32 / side, top = y * 32 / side;
            const int right = ((x + 1) * 32 + side - 1) / side,
                      bottom = ((y + 1) * 32 + side - 1) / side;
            bool found = false;
            for (int v = top; v < bottom && !found; ++v)
                for (int u = left; u < right && !found; ++u)
                    found = at(u, v) == small[std::size_t(y * side + x)];
            QVERIFY2(found, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }
}

void IconTest::windowIconHasEverySize_data()
{
    // In each row the size less both margins must be a whole multiple of the map's side, as the
    // test divides them as integers: 22 is 16 + 2 * 3, and 48 is the 24 map doubled.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("map");    // the map it is drawn from
    QTest::addColumn<int>("margin"); // transparent pixels around it
    QTest::newRow("16") << 16 << 16 << 0;
    QTest::newRow("20") << 20 << 16 << 2;
    QTest::newRow("22") << 22 << 16 << 3;
    QTest::newRow("24") << 24 << 24 << 0;
    QTest::newRow("32") << 32 << 32 << 0;
    QTest::newRow("40") << 40 << 32 << 4;
    QTest::newRow("48") << 48 << 24 << 0;
    QTest::newRow("64") << 64 << 32 << 0;
    QTest::newRow("128") << 128 << 32 << 0;
    QTest::newRow("256") << 256 << 32 << 0;
}

void IconTest::windowIconHasEverySize()
{
    QFETCH(int, size);
    QFETCH(int, map);
    QFETCH(int, margin);
    const std::vector<int> pixels =
        map == 32 ? std::vector<int>(m_pixels.begin(), m_pixels.end()) : readMap(map);
    const QIcon icon = corvane::programIcon();
    // QIcon scales down a larger picture when it lacks the size asked for, so the size itself has
    // to be listed before the pixels mean anything.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    // The icon's own pixels at that size, not another size scaled.
    const QImage shown =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, drawn(pixels, map, (size - 2 * margin) / map, margin));
}

namespace {

// A 16-colour image with its mask as the ICO stores it, or a null image where its header is
// not one of those or its palette differs from `palette`.
QImage fromIconImage(const QByteArray &data, int side, const QByteArray &palette)
{
    const auto *b = reinterpret_cast<const uchar *>(data.constData());
    // Rows of both planes are padded to whole groups of four bytes. At side 20 the colours need 10
    // bytes and take 12, and the mask needs 3 and takes 4.
    const int colourRow = (side * 4 + 31) / 32 * 4, maskRow = (side + 31) / 32 * 4;
    const int pixelData = 40 + 16 * 4, maskData = pixelData + side * colourRow;
    // The exact length is tested first, and || stops there on a mismatch, so neither the header
    // fields nor the pixel loop read past the data. A 16 x 16 image must have 104 + 16 * 8 + 16 *
    // 4 = 296 bytes.
    if (data.size() != maskData + side * maskRow || qFromLittleEndian<quint32>(b) != 40 ||
        qFromLittleEndian<qint32>(b + 4) != side || qFromLittleEndian<qint32>(b + 8) != 2 * side ||
        qFromLittleEndian<quint16>(b + 12) != 1 || qFromLittleEndian<quint16>(b + 14) != 4 ||
        qFromLittleEndian<quint32>(b + 16) != 0 || qFromLittleEndian<quint32>(b + 32) != 16 ||
        data.mid(40, 16 * 4) != palette)
        return {};
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        const int row = side - 1 - y;
        for (int x = 0; x < side; ++x) {
            const uchar pair = b[pixelData + row * colourRow + x / 2];
            const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0f;
            const bool transparent = b[maskData + row * maskRow + x / 8] & (0x80 >> (x % 8));
            // Index 0 under the mask, and only entries of the published palette elsewhere.
            if (transparent ? index != 0 : index > 8)
                return {};
            image.setPixel(x, y, transparent ? 0 : 0xff000000 | kPalette[index]);
        }
    }
    return image;
}

} // namespace

void IconTest::everyImage_data()
{
    // The index is the image's place in the directory and also the number Qt's reader is asked
    // for, so reordering the images in the file means reordering these rows.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("map");    // the map it is drawn from, blown up to the side
    QTest::addColumn<int>("margin"); // transparent pixels around it
    QTest::addColumn<bool>("png");
    QTest::newRow("32, the design") << 0 << 32 << 32 << 0 << false;
    QTest::newRow("16") << 1 << 16 << 16 << 0 << false;
    QTest::newRow("48, the 24 doubled") << 2 << 48 << 24 << 0 << false;
    QTest::newRow("256, the design x 8") << 3 << 256 << 32 << 0 << true;
    QTest::newRow("20, the 16 framed") << 4 << 20 << 16 << 2 << false;
    QTest::newRow("24") << 5 << 24 << 24 << 0 << false;
    QTest::newRow("40, the design framed") << 6 << 40 << 32 << 4 << false;
    QTest::newRow("64, the design doubled") << 7 << 64 << 32 << 0 << false;
}

void IconTest::everyImage()
{
    // Each image as its directory entry describes it, the entries in this order, the images
    // one after another from the directory's end to the file's, and each image's pixels as
    // the theme shows that size; then the same as Qt reads it, for the window and About.
    QFETCH(int, index);
    QFETCH(int, side);
    QFETCH(int, map);
    QFETCH(int, margin);
    QFETCH(bool, png);
    const auto *b = reinterpret_cast<const uchar *>(m_ico.constData());
    QCOMPARE(qFromLittleEndian<quint16>(b + 4), kImageCount);
    const uchar *entry = b + 6 + 16 * index;
    QCOMPARE(int(entry[0]), side % 256); // 256 is written as 0
    QCOMPARE(int(entry[1]), side % 256);
    QCOMPARE(int(entry[2]), png ? 0 : 16);
    QCOMPARE(int(entry[3]), 0);
    QCOMPARE(qFromLittleEndian<quint16>(entry + 4), 1);
    QCOMPARE(qFromLittleEndian<quint16>(entry + 6), png ? 32 : 4);
    const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
    // Adds up the sizes of the images before this one, so a gap or an overlap shows as a wrong
    // offset. The second image is expected at 134 + 744 = 878.
    quint32 offset = kFirstImage;
    for (int i = 0; i < index; ++i)
        offset += qFromLittleEndian<quint32>(b + 6 + 16 * i + 8);
    QCOMPARE(qFromLittleEndian<quint32>(entry + 12), offset);
    if (index == kImageCount - 1)
        QCOMPARE(qsizetype(offset + bytes), m_ico.size());
    const QByteArray data = m_ico.mid(offset, bytes);
    // mid() cuts its result short at the end of the file, so a directory entry that promises too
    // many bytes is caught here.
    QCOMPARE(data.size(), qsizetype(bytes));

    const std::vector<int> source =
        map == 32 ? std::vector<int>(m_pixels.begin(), m_pixels.end()) : readMap(map);
    const QImage expected = drawn(source, map, (side - 2 * margin) / map, margin);
    QImage stored;
    if (png) {
        // Windows takes a 256 x 256 image as a 32-bit PNG.
        QVERIFY(data.startsWith("\x89PNG\r\n\x1a\n"));
        stored = QImage::fromData(data, "PNG");
        // Depth and alpha are checked before the conversion, since any image converted to ARGB32
        // would have both.
        QCOMPARE(stored.depth(), 32);
        QVERIFY(stored.hasAlphaChannel());
        stored = stored.convertToFormat(QImage::Format_ARGB32);
    } else {
        // Passing the first image's palette requires all the 16-colour images to carry the same
        // one, which palette() compares with the published colours.
        stored = fromIconImage(data, side, m_ico.mid(kFirstImage + 40, 16 * 4));
        QVERIFY2(!stored.isNull(), "not a 16-colour image with a mask, as the design's");
    }
    QCOMPARE(stored, expected);

    QImageReader reader(corvane::programIconPath());
    QCOMPARE(reader.imageCount(), kImageCount);
    QVERIFY(reader.jumpToImage(index));
    QCOMPARE(reader.read().convertToFormat(QImage::Format_ARGB32), expected);
}

void IconTest::mapErrors_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("error");

    // The 31 good rows are the common base, and each case breaks one rule only. The short row, for
    // instance, goes in front of them to make 32 rows, so that the row count cannot be what is
    // refused. Lines and columns in the messages count from 1.
    const QByteArray row(32, '.');
    QByteArray rows;
    for (int i = 0; i < 31; ++i)
        rows += row + '\n';
    QTest::newRow("31 rows") << rows << "31 rows instead of 32";
    QTest::newRow("33 rows") << rows + row + '\n' + row + '\n' << "line 33: more than 32 rows";
    QTest::newRow("short row") << QByteArray(31, '.') + '\n' + rows
                               << "line 1: 31 characters instead of 32";
    QTest::newRow("unused entry 9") << rows + QByteArray(31, '.') + '9'
                                    << "line 32, column 32: '9' is neither '.' nor a palette "
                                       "entry 0 to 8";
}

void IconTest::mapErrors()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, error);
    corvane::icon::Pixels parsed;
    std::string message;
    QVERIFY(!corvane::icon::parseIconMap(map.toStdString(), parsed, message));
    QCOMPARE(QString::fromStdString(message), error);
}

void IconTest::mapAcceptsCommentsAndCrLf()
{
    QByteArray map = "# a comment\r\n";
    for (int y = 0; y < 32; ++y)
        map += QByteArray(31, '.') + char('0' + y % 9) + "\r\n";
    map += "\r\n";
    corvane::icon::Pixels parsed;
    std::string message;
    QVERIFY2(corvane::icon::parseIconMap(map.toStdString(), parsed, message), message.c_str());
    QCOMPARE(parsed[0], corvane::icon::kTransparent);
    QCOMPARE(parsed[31], 0);
    // Row 31 ends in 31 % 9 = 4, which would be out of place if the comment had shifted the rows.
    QCOMPARE(parsed[31 * 32 + 31], 31 % 9);
}

QTEST_MAIN(IconTest)
#include "tst_icon.moc"
