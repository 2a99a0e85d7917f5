#include "buttonfont.h"
#include "composer.h"
#include "glyphextent.h"

#include <QtTest>

#include <optional>

using namespace corvane;
using corvane::test::Extent;
using corvane::test::glyphExtent;

class ComposerTest : public QObject {
    Q_OBJECT
private slots:
    void startColumnFollowsLength_data();
    void startColumnFollowsLength();
    void glyphsStayInsideTheBar();
    void smoothingDarkensTowardBlack();
    void wideTextsAreCondensedToFit_data();
    void wideTextsAreCondensedToFit();
    void everyRepeatedCharacterFits();
    void fittingTextsKeepTheirBytes_data();
    void fittingTextsKeepTheirBytes();
    void emptyTextGivesBareTemplate();
    void composingIsRepeatable();
    void blanksCountLikeLetters();
    void highestSelectedOptionWins();
    void templatesAreNeverDrawnOn();
    void pictureBoxAssignmentResets();
    void lineAdvanceFollowsTheSize();
    void inkIsWhereTheDrawingLies_data();
    void inkIsWhereTheDrawingLies();
    void overlongTextKeepsPreviousPosition();
    void codePointsAreCounted_data();
    void codePointsAreCounted();
    void hostileTextNeverEscapesTheImage_data();
    void hostileTextNeverEscapesTheImage();
};

namespace {

std::array<bool, kTemplateCount> only(int index)
{
    std::array<bool, kTemplateCount> selected{};
    selected[index] = true;
    return selected;
}

// The coverage `a` that turns `from` into `to` on all three channels at once, if any.
std::optional<int> commonCoverage(QRgb from, QRgb to)
{
    for (int a = 1; a <= 254; ++a) {
        auto darken = [a](int c) { return (c * (255 - a) + 127) / 255; };
        if (darken(qRed(from)) == qRed(to) && darken(qGreen(from)) == qGreen(to) &&
            darken(qBlue(from)) == qBlue(to))
            return a;
    }
    return std::nullopt;
}

// How the text's pixels take the fore colour: fully black, or darkened toward black by one
// coverage on all channels (grey smoothing); `broken` names the first pixel that does neither.
struct Shading {
    int black = 0, partial = 0;
    QString broken;
};

Shading shading(const QImage &bare, const QImage &composed)
{
    Shading s;
    for (int y = 0; y < composed.height(); ++y) {
        for (int x = 0; x < composed.width(); ++x) {
            const QRgb from = bare.pixel(x, y), to = composed.pixel(x, y);
            if (from == to)
                continue;
            if (to == qRgb(0, 0, 0)) {
                ++s.black;
            } else if (commonCoverage(from, to)) {
                ++s.partial;
            } else if (s.broken.isEmpty()) {
                s.broken = QStringLiteral("pixel %1,%2: %3 -> %4")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(from).name(), QColor(to).name());
            }
        }
    }
    return s;
}

// Template `index` with `text`, drawn as the button face draws when it never condenses.
QImage composeUnfitted(int index, const QString &text)
{
    PictureBox box(buttonFace().font, buttonFace().cellAscent);
    box.setPicture(templatePictures()[0]);
    composeButton(only(index), templatePictures(), text, box);
    return box.image();
}

// Where `text` would reach, never condensed, on a plain picture wide enough to cut nothing.
Extent uncutExtent(const QString &text)
{
    QImage plain(4 * kButtonWidth, kButtonHeight, QImage::Format_RGB888);
    plain.fill(Qt::white);
    std::array<QImage, kTemplateCount> pictures;
    pictures.fill(plain);
    PictureBox box(buttonFace().font, buttonFace().cellAscent);
    composeButton(only(0), pictures, text, box);
    return glyphExtent(box.image(), plain);
}

QString describe(const Extent &e)
{
    return QStringLiteral("x %1..%2, y %3..%4").arg(e.left).arg(e.right).arg(e.top).arg(e.bottom);
}

} // namespace

void ComposerTest::startColumnFollowsLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startPixel");
    // A letter followed by blanks: the letter sits at the start of the character cell.
    QTest::newRow("1") << QStringLiteral("I") << 56;
    QTest::newRow("2") << QStringLiteral("I ") << 49;
    QTest::newRow("3") << QStringLiteral("I  ") << 41;
    QTest::newRow("4") << QStringLiteral("I   ") << 34;
    QTest::newRow("5") << QStringLiteral("I    ") << 27;
}

void ComposerTest::startColumnFollowsLength()
{
    QFETCH(QString, text);
    QFETCH(int, startPixel);
    const QImage one = composeButtonImage(3, QStringLiteral("I"));
    const QImage composed = composeButtonImage(3, text);
    // The same glyph, moved by whole pixels from where the one-character text puts it.
    const int shift = 56 - startPixel;
    for (int y = 3; y < 20; ++y)
        for (int x = 54; x <= 64; ++x)
            QCOMPARE(composed.pixel(x - shift, y), one.pixel(x, y));
    const Extent e = glyphExtent(composed, 3);
    QVERIFY2(e.left >= startPixel && e.left <= startPixel + 2, qPrintable(QString::number(e.left)));
    // The cell's top is 3 pixels down: a capital starts just below it.
    QVERIFY2(e.top >= 3 && e.top <= 5, qPrintable(QString::number(e.top)));
}

void ComposerTest::glyphsStayInsideTheBar()
{
    for (const QString &text : {QStringLiteral("ABCDE"), QStringLiteral("12345")}) {
        for (int i = 0; i < kTemplateCount; ++i) {
            const Extent e = glyphExtent(composeButtonImage(i, text), i);
            QVERIFY2(e.left >= 26 && e.right <= 64 && e.top >= 3 && e.bottom <= 21,
                     qPrintable(QStringLiteral("%1 on %2: x %3..%4, y %5..%6")
                                    .arg(text)
                                    .arg(i)
                                    .arg(e.left)
                                    .arg(e.right)
                                    .arg(e.top)
                                    .arg(e.bottom)));
        }
    }
}

void ComposerTest::smoothingDarkensTowardBlack()
{
    for (int i = 0; i < kTemplateCount; ++i) {
        const Shading s =
            shading(templatePictures()[i], composeButtonImage(i, QStringLiteral("ABCDE")));
        QVERIFY2(s.broken.isEmpty(),
                 qPrintable(QStringLiteral("template %1 %2").arg(i).arg(s.broken)));
        QVERIFY(s.black > 50);
        QVERIFY(s.partial > 0);
    }
}

void ComposerTest::wideTextsAreCondensedToFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("templateIndex");
    // The widest texts of each length; drawn as they are, they reach the rounded end or are
    // cut at the image's edge.
    QTest::newRow("WARP") << QStringLiteral("WARP") << 8;
    QTest::newRow("WWWWW") << QStringLiteral("WWWWW") << 11;
    QTest::newRow("MMMMM") << QStringLiteral("MMMMM") << 5;
    QTest::newRow("WWWW") << QStringLiteral("WWWW") << 0;
    QTest::newRow("MMM") << QStringLiteral("MMM") << 3;
    QTest::newRow("WW") << QStringLiteral("WW") << 2;
    QTest::newRow("W") << QStringLiteral("W") << 4;
    QTest::newRow("M") << QStringLiteral("M") << 9;
    QTest::newRow("blanks between") << QStringLiteral("W W W") << 6;
    QTest::newRow("blank first") << QStringLiteral(" WWWW") << 1;
    QTest::newRow("digits and letters") << QStringLiteral("M4W0W") << 10;
}

void ComposerTest::wideTextsAreCondensedToFit()
{
    QFETCH(QString, text);
    QFETCH(int, templateIndex);
    QVERIFY(buttonFace().condenseToFit);
    const Extent wide = uncutExtent(text);
    QVERIFY2(wide.right > kTextLastColumn, qPrintable(describe(wide)));

    const QImage composed = composeButtonImage(templateIndex, text);
    const Extent e = glyphExtent(composed, templateIndex);
    // Just narrow enough to end at the last column, from the same start and at the same height.
    QVERIFY2(e.right >= kTextLastColumn - 1 && e.right <= kTextLastColumn, qPrintable(describe(e)));
    QCOMPARE(e.left, wide.left);
    QCOMPARE(e.top, wide.top);
    QCOMPARE(e.bottom, wide.bottom);
    const Shading s = shading(templatePictures()[templateIndex], composed);
    QVERIFY2(s.broken.isEmpty(), qPrintable(s.broken));
    QVERIFY(s.black > 0);
    QVERIFY(s.partial > 0);
}

void ComposerTest::everyRepeatedCharacterFits()
{
    const QString glyphs =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    for (int n = 1; n <= kMaxTextLength; ++n) {
        for (const QChar c : glyphs) {
            // The character alone, and after the widest letter: the last glyph's ink decides.
            for (const QString &text : {QString(n, c), QString(n - 1, u'W') + c}) {
                const Extent e = glyphExtent(composeButtonImage(3, text), 3);
                const Extent plain = uncutExtent(text);
                QVERIFY2(e.right <= kTextLastColumn && e.left == plain.left && e.top == plain.top &&
                             e.bottom == plain.bottom,
                         qPrintable(text + QStringLiteral(": ") + describe(e) +
                                    QStringLiteral(", uncut ") + describe(plain)));
            }
        }
    }
}

void ComposerTest::fittingTextsKeepTheirBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ABCDE") << QStringLiteral("ABCDE");
    QTest::newRow("12345") << QStringLiteral("12345");
    QTest::newRow("88888") << QStringLiteral("88888");
    QTest::newRow("ends on the last column") << QStringLiteral("QQQQQ");
    QTest::newRow("SAVE") << QStringLiteral("SAVE");
    QTest::newRow("OK") << QStringLiteral("OK");
    QTest::newRow("I") << QStringLiteral("I");
    QTest::newRow("blank first") << QStringLiteral(" AB");
    QTest::newRow("blanks between") << QStringLiteral("A B C");
}

void ComposerTest::fittingTextsKeepTheirBytes()
{
    QFETCH(QString, text);
    for (int i : {0, 11}) {
        const QImage composed = composeButtonImage(i, text);
        QVERIFY(glyphExtent(composed, i).right <= kTextLastColumn);
        QCOMPARE(composed, composeUnfitted(i, text));
    }
}

void ComposerTest::emptyTextGivesBareTemplate()
{
    for (int i = 0; i < kTemplateCount; ++i)
        QCOMPARE(composeButtonImage(i, QString()), templatePictures()[i]);
}

void ComposerTest::composingIsRepeatable()
{
    PictureBox preview = makeButtonPictureBox();
    composeButton(only(11), templatePictures(), QStringLiteral("ABCDE"), preview);
    const QImage once = preview.image();
    composeButton(only(11), templatePictures(), QStringLiteral("ABCDE"), preview);
    QCOMPARE(preview.image(), once);

    // A shorter text after a longer one leaves no trace of the first.
    composeButton(only(11), templatePictures(), QStringLiteral("AB"), preview);
    QCOMPARE(preview.image(), composeButtonImage(11, QStringLiteral("AB")));
    QVERIFY(preview.image() != once);

    // Condensed texts as well, drawn for the first time here and again after another one.
    for (const QString &text : {QStringLiteral("MWMWM"), QStringLiteral("M4M4"),
                                QStringLiteral("WAWA"), QStringLiteral("MM")}) {
        composeButton(only(5), templatePictures(), text, preview);
        const QImage first = preview.image();
        composeButton(only(5), templatePictures(), QStringLiteral("WMWMW"), preview);
        composeButton(only(5), templatePictures(), text, preview);
        QVERIFY2(preview.image() == first, qPrintable(text));
    }
}

void ComposerTest::blanksCountLikeLetters()
{
    const Extent withBlank = glyphExtent(composeButtonImage(0, QStringLiteral(" AB")), 0);
    const Extent plain = glyphExtent(composeButtonImage(0, QStringLiteral("AB")), 0);
    // Three characters start at 41; the blank leaves its cell empty, so "A" comes after it,
    // yet still left of where a two-character text starts.
    QVERIFY2(withBlank.left > 41 + 2, qPrintable(QString::number(withBlank.left)));
    QVERIFY2(withBlank.left < plain.left, qPrintable(QString::number(withBlank.left)));
    QCOMPARE(withBlank.right - withBlank.left, plain.right - plain.left);
}

void ComposerTest::highestSelectedOptionWins()
{
    std::array<bool, kTemplateCount> selected{};
    selected[2] = selected[7] = true;
    PictureBox preview = makeButtonPictureBox();
    composeButton(selected, templatePictures(), QString(), preview);
    QCOMPARE(preview.image(), templatePictures()[7]);

    // No option set: the picture stays, and the text goes over the old image.
    composeButton({}, templatePictures(), QStringLiteral("A"), preview);
    QCOMPARE(preview.image(), composeButtonImage(7, QStringLiteral("A")));
}

void ComposerTest::templatesAreNeverDrawnOn()
{
    PictureBox preview = makeButtonPictureBox();
    for (int i = 0; i < kTemplateCount; ++i)
        composeButton(only(i), templatePictures(), QStringLiteral("ABCDE"), preview);
    for (int i = 0; i < kTemplateCount; ++i)
        QCOMPARE(templatePictures()[i], makeTemplate(i));
}

void ComposerTest::pictureBoxAssignmentResets()
{
    PictureBox box = makeButtonPictureBox();
    const QImage source = makeTemplate(3);
    const QImage pristine = source.copy();
    box.setPicture(source);
    box.setFontSize(16);
    box.setCurrentX(400);
    box.setCurrentY(50);
    box.drawText(QStringLiteral("WWWWW"));
    QVERIFY(box.image() != pristine);
    QCOMPARE(source, pristine);

    // The same picture again drops the drawing.
    box.setPicture(source);
    QCOMPARE(box.image(), pristine);
    QCOMPARE(box.picture(), source);

    // Changing the size keeps the face: a detour through another size draws the same.
    PictureBox detour = makeButtonPictureBox();
    detour.setFontSize(40);
    composeButton(only(3), templatePictures(), QStringLiteral("AB"), detour);
    QCOMPARE(detour.fontSize(), 16.0);
    QCOMPARE(detour.image(), composeButtonImage(3, QStringLiteral("AB")));
}

void ComposerTest::lineAdvanceFollowsTheSize()
{
    // How far a line moves CurrentY down at `points`, as the box measures it when set there.
    PictureBox box = makeButtonPictureBox();
    const auto advance = [&box](qreal points) {
        box.setFontSize(points);
        box.setCurrentY(0);
        box.drawText(QStringLiteral("A"));
        return box.currentY();
    };
    // The box's own size first: the face's, before any other was set.
    const qreal own = advance(box.fontSize());
    const qreal sixteen = advance(16);
    QVERIFY2(sixteen > own * 1.5, qPrintable(QStringLiteral("%1 %2").arg(own).arg(sixteen)));
    QCOMPARE(advance(16), sixteen);
    const qreal forty = advance(40);
    QVERIFY2(forty > sixteen * 2, qPrintable(QStringLiteral("%1 %2").arg(sixteen).arg(forty)));
    QCOMPARE(advance(16), sixteen);
}

void ComposerTest::inkIsWhereTheDrawingLies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fit");
    QTest::newRow("five letters") << "ABCDE" << true;
    QTest::newRow("condensed") << "WWWWW" << true;
    QTest::newRow("cut at the edge, unfitted") << "WWWWW" << false;
    QTest::newRow("one letter") << "A" << true;
}

void ComposerTest::inkIsWhereTheDrawingLies()
{
    QFETCH(QString, text);
    QFETCH(bool, fit);
    PictureBox box = makeButtonPictureBox();
    if (!fit)
        box.setLastTextColumn(std::nullopt);
    // The button text, then a second drawing at the left edge: ink gathers over both.
    const auto draw = [&](const QImage &picture) {
        box.setPicture(picture);
        drawButtonText(text, qRgb(0, 0, 0), box);
        box.setCurrentY(50);
        box.drawText(QStringLiteral("I"));
    };
    // Black over white changes every pixel a glyph covers at all, so there it shows the ink.
    QImage white(kButtonWidth, kButtonHeight, QImage::Format_RGB888);
    white.fill(Qt::white);
    draw(white);
    const QImage onWhite = box.image();
    draw(templatePictures()[3]);

    const QImage ink = box.ink();
    QCOMPARE(ink.size(), box.image().size());
    QCOMPARE(ink.format(), QImage::Format_Alpha8);
    int inked = 0;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            const bool covered = ink.constScanLine(y)[x] != 0;
            QVERIFY2(covered == (onWhite.pixel(x, y) != white.pixel(x, y)),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            inked += covered;
        }
    }
    QVERIFY(inked > 0);

    // A new picture drops the ink with the drawing; a copy taken before keeps what it held.
    box.setPicture(templatePictures()[3]);
    QImage none(box.image().size(), QImage::Format_Alpha8);
    none.fill(0);
    QCOMPARE(box.ink(), none);
    QVERIFY(ink != none);
}

void ComposerTest::overlongTextKeepsPreviousPosition()
{
    PictureBox preview = makeButtonPictureBox();
    composeButton(only(4), templatePictures(), QStringLiteral("ABCDE"), preview);
    // A finished line sends the position back to the left edge, one line down.
    QCOMPARE(preview.currentX(), 0.0);
    QVERIFY(preview.currentY() > 50);

    preview.setCurrentX(300);
    composeButton(only(4), templatePictures(), QStringLiteral("ABCDEFG"), preview);
    QCOMPARE(preview.currentX(), 0.0);
    const Extent e = glyphExtent(preview.image(), 4);
    QVERIFY2(e.left >= 20 && e.left <= 22, qPrintable(QString::number(e.left)));

    // An empty text keeps it too, and draws nothing.
    preview.setCurrentX(600);
    composeButton(only(4), templatePictures(), QString(), preview);
    QCOMPARE(preview.image(), templatePictures()[4]);
}

void ComposerTest::codePointsAreCounted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstThree");
    QTest::newRow("ascii") << QStringLiteral("ABCDE") << 5 << QStringLiteral("ABC");
    QTest::newRow("japanese") << QStringLiteral("ボタン作成中") << 6 << QStringLiteral("ボタン");
    QTest::newRow("emoji pairs") << QStringLiteral("\U0001F600\U0001F680A") << 3
                                 << QStringLiteral("\U0001F600\U0001F680A");
    QTest::newRow("pair kept whole")
        << QStringLiteral("AB\U0001F600C") << 4 << QStringLiteral("AB\U0001F600");
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + QStringLiteral("AB") << 3
                                         << QString(QChar(0xD800)) + QStringLiteral("AB");
    QTest::newRow("lone low surrogate") << QStringLiteral("A") + QString(QChar(0xDC00)) << 2
                                        << QStringLiteral("A") + QString(QChar(0xDC00));
    QTest::newRow("empty") << QString() << 0 << QString();
}

void ComposerTest::codePointsAreCounted()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, firstThree);
    QCOMPARE(codePointCount(text), count);
    QCOMPARE(leftCodePoints(text, 3), firstThree);
}

void ComposerTest::hostileTextNeverEscapesTheImage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("control characters") << QStringLiteral("A\nB\tC\r\x01");
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("AB");
    QTest::newRow("lone surrogates") << QString(QChar(0xDBFF)) + QString(QChar(0xDC00)).repeated(2);
    QTest::newRow("right to left") << QStringLiteral("שלום");
    QTest::newRow("arabic joining") << QStringLiteral("مرحبا");
    QTest::newRow("japanese") << QStringLiteral("ボタン");
    QTest::newRow("combining marks") << QStringLiteral("e\u0301\u0301\u0301\u0301\u0301\u0301");
    QTest::newRow("very long") << QStringLiteral("W").repeated(10000);
    QTest::newRow("emoji") << QStringLiteral("\U0001F600\U0001F600");
}

void ComposerTest::hostileTextNeverEscapesTheImage()
{
    QFETCH(QString, text);
    for (int i : {0, 11}) {
        const QImage composed = composeButtonImage(i, text);
        QCOMPARE(composed.size(), QSize(69, 23));
        QCOMPARE(composed.format(), QImage::Format_RGB888);
        // The rounded corners stay black whatever was drawn.
        QCOMPARE(composed.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(composed.pixel(68, 22), qRgb(0, 0, 0));
    }
}

QTEST_MAIN(ComposerTest)
#include "tst_composer.moc"
