// The renderer's own bar and text colours, checked against the published shape and against the
// grey blend of the editor's black text.
#include "composer.h"
#include "publishedshape.h"
#include "templates.h"
#include "textblend.h"

#include <QtTest>

#include <optional>

using namespace corvane;
using corvane::test::onBar;

// Each test draws through composeColouredButton into a new picture box and compares whole images
// or single pixels, so no test depends on another's drawing.
class ButtonColoursTest : public QObject {
    Q_OBJECT
private slots:
    void barTakesTheColourInTheTemplatesShape_data();
    void barTakesTheColourInTheTemplatesShape();
    void textBlendsTowardItsColour_data();
    void textBlendsTowardItsColour();
    void defaultColoursAreTheEditors_data();
    void defaultColoursAreTheEditors();
};

namespace {

// Gives the colour as "#rrggbb" for failure messages; alpha is left out.
QString name(QRgb colour)
{
    return QColor(colour).name();
}

} // namespace

void ButtonColoursTest::barTakesTheColourInTheTemplatesShape_data()
{
    QTest::addColumn<QRgb>("bar");
    QTest::newRow("#123456") << qRgb(0x12, 0x34, 0x56);
    QTest::newRow("#00FF80") << qRgb(0x00, 0xFF, 0x80);
    // One step of red away from the black around the bar, so a renderer that took near black for
    // black would fail here.
    QTest::newRow("near black #010000") << qRgb(1, 0, 0);
    QTest::newRow("#FFFFFF") << qRgb(255, 255, 255);
    QTest::newRow("black #000000") << qRgb(0, 0, 0);
}

void ButtonColoursTest::barTakesTheColourInTheTemplatesShape()
{
    QFETCH(QRgb, bar);
    PictureBox box = makeButtonPictureBox();
    // The text is empty, so no glyph covers the bar and each pixel is either the bar's colour or
    // black.
    composeColouredButton(11, QString(), {bar, qRgb(0, 0, 0)}, box);
    const QImage &image = box.image();
    QCOMPARE(image.size(), QSize(kButtonWidth, kButtonHeight));
    QCOMPARE(image.format(), QImage::Format_RGB888);
    int onBarPixels = 0;
    for (int y = 0; y < kButtonHeight; ++y) {
        for (int x = 0; x < kButtonWidth; ++x) {
            const QRgb expected = onBar(x, y) ? bar : qRgb(0, 0, 0);
            QVERIFY2(image.pixel(x, y) == expected,
                     qPrintable(
                         QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(name(image.pixel(x, y)))));
            onBarPixels += onBar(x, y);
        }
    }
    // Counts what onBar says, not what was drawn, and so guards the expected shape itself: of 69 x
    // 23 = 1587 pixels, 1519 lie on the bar and 68 stay black. It also holds for the black bar,
    // whose pixels can't show the shape.
    QCOMPARE(onBarPixels, 1519);
    // The bar made directly has to equal the composed button without text.
    QCOMPARE(makeBar(bar), image);
}

void ButtonColoursTest::textBlendsTowardItsColour_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("bar"); // empty: the template's colour
    QTest::addColumn<QRgb>("text");
    QTest::addColumn<QString>("string");

    QTest::newRow("pure red, white ABCDE") << 11 << "" << qRgb(255, 255, 255) << "ABCDE";
    QTest::newRow("white, blue OK") << 5 << "" << qRgb(0, 0, 255) << "OK";
    QTest::newRow("#202020 bar, yellow WARP") << 0 << "#202020" << qRgb(255, 255, 0) << "WARP";
    // The channels move both ways here: from bar to text, red rises from 0 to 128 while green
    // falls from 255 to 0 and blue from 128 to 64. A blend that only darkens would fail.
    QTest::newRow("#00FF80 bar, #800040 A") << 3 << "#00ff80" << qRgb(128, 0, 64) << "A";
    QTest::newRow("#3050F0 bar, white WWWWW (condensed)")
        << 8 << "#3050f0" << qRgb(255, 255, 255) << "WWWWW";
}

void ButtonColoursTest::textBlendsTowardItsColour()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, bar);
    QFETCH(QRgb, text);
    QFETCH(QString, string);
    // No value leaves the template's own colour in place, which is not the same as passing black.
    const std::optional<QRgb> barColour =
        bar.isEmpty() ? std::nullopt : std::optional<QRgb>(QColor(bar).rgb());

    // Three drawings on the same bar: no text, black text, coloured text. Each image is kept as
    // its own QImage value before the box is drawn on again, so the later drawings don't change
    // it.
    PictureBox box = makeButtonPictureBox();
    composeColouredButton(templateIndex, QString(), {barColour, qRgb(0, 0, 0)}, box);
    const QImage bare = box.image();
    composeColouredButton(templateIndex, string, {barColour, qRgb(0, 0, 0)}, box);
    const QImage black = box.image();
    composeColouredButton(templateIndex, string, {barColour, text}, box);
    const QImage coloured = box.image();

    // Black and coloured text differ in nothing but the text colour, so the black drawing can
    // serve as the measure for the coloured one.
    const test::TextBlend blend = test::textBlend(bare, black, coloured, text);
    QVERIFY2(blend.broken.isEmpty(), qPrintable(blend.broken));
    // An empty `broken` alone would not prove that any text was drawn; both counts must be above
    // zero.
    QVERIFY(blend.full > 0);
    QVERIFY(blend.partial > 0);
}

void ButtonColoursTest::defaultColoursAreTheEditors_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("text");
    QTest::newRow("start-up button") << 11 << "ABCDE";
    // Without text, this row compares the bar alone.
    QTest::newRow("bare dusky purple") << 0 << "";
    QTest::newRow("white M") << 5 << "M";
    QTest::newRow("medium blue WWWWW") << 8 << "WWWWW";
}

void ButtonColoursTest::defaultColoursAreTheEditors()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, text);
    PictureBox box = makeButtonPictureBox();
    // Empty braces set neither colour, so the defaults have to give the very image that
    // composeButtonImage makes.
    composeColouredButton(templateIndex, text, {}, box);
    QCOMPARE(box.image(), composeButtonImage(templateIndex, text));
}

// Drawing text needs Qt's fonts and so a GUI application, which QTEST_GUILESS_MAIN would not
// create.
QTEST_MAIN(ButtonColoursTest)
#include "tst_buttoncolours.moc"
