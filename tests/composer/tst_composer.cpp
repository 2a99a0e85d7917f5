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
    void emptyTextGivesBareTemplate();
    void composingIsRepeatable();
    void blanksCountLikeLetters();
    void highestSelectedOptionWins();
    void templatesAreNeverDrawnOn();
    void pictureBoxAssignmentResets();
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
        const QImage &bare = templatePictures()[i];
        const QImage composed = composeButtonImage(i, QStringLiteral("ABCDE"));
        int black = 0, partial = 0;
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 69; ++x) {
                const QRgb from = bare.pixel(x, y), to = composed.pixel(x, y);
                if (from == to)
                    continue;
                if (to == qRgb(0, 0, 0)) {
                    ++black;
                    continue;
                }
                ++partial;
                QVERIFY2(commonCoverage(from, to),
                         qPrintable(QStringLiteral("template %1 pixel %2,%3: %4 -> %5")
                                        .arg(i)
                                        .arg(x)
                                        .arg(y)
                                        .arg(QColor(from).name(), QColor(to).name())));
            }
        }
        QVERIFY(black > 50);
        QVERIFY(partial > 0);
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
