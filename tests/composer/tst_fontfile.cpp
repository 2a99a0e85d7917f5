// A face from a font file. The fixture is Debian's DejaVu Sans, copied under a family name no
// system has, so that only the file itself can give its glyphs.
#include "buttonfont.h"
#include "composer.h"
#include "damagedfont.h"
#include "glyphextent.h"
#include "imageformat.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using namespace corvane;
using corvane::test::Extent;
using corvane::test::glyphExtent;

class FontFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textIsDrawnInTheFilesGlyphs_data();
    void textIsDrawnInTheFilesGlyphs();
    void fileStylePicksItsFace();
    void otherFilesAreRefused_data();
    void otherFilesAreRefused();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void textOutsideTheButtonIsTold();

private:
    QTemporaryDir m_dir;
    QString m_fontPath;
    QByteArray m_fontData;
};

namespace {

const QString kFamily = QStringLiteral("Corvane Fix"); // as long as "DejaVu Sans"

// `data` with every name record of "DejaVu Sans", in ASCII and in UTF-16BE, renamed to
// kFamily. The lengths match, so every offset in the file stays right.
QByteArray renamed(QByteArray data)
{
    const QString from = QStringLiteral("DejaVu Sans");
    data.replace(from.toLatin1(), kFamily.toLatin1());
    QByteArray wideFrom, wideTo;
    for (int i = 0; i < from.size(); ++i) {
        wideFrom.append('\0').append(char(from[i].unicode()));
        wideTo.append('\0').append(char(kFamily[i].unicode()));
    }
    return data.replace(wideFrom, wideTo);
}

qreal pixelSize()
{
    return kTextFontPoints * 96 / 72;
}

} // namespace

void FontFileTest::initTestCase()
{
    QFile font(QStringLiteral(CORVANE_TEST_FONT));
    QVERIFY2(font.open(QIODevice::ReadOnly), CORVANE_TEST_FONT " (fonts-dejavu-core) is missing");
    QVERIFY(m_dir.isValid());
    m_fontData = renamed(font.readAll());
    m_fontPath = m_dir.filePath(QStringLiteral("fixture.ttf"));
    QFile copy(m_fontPath);
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(m_fontData) == m_fontData.size());
    copy.close();
    QVERIFY(!QFontDatabase::families().contains(kFamily));
    QCOMPARE(QRawFont(m_fontData, 16).familyName(), kFamily);
}

void FontFileTest::textIsDrawnInTheFilesGlyphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("templateIndex");
    // DejaVu Sans has descenders, which the embedded capitals-only face lacks, and is wide
    // enough that most texts are condensed to fit.
    QTest::newRow("p") << "p" << 11;
    QTest::newRow("i") << "i" << 5;
    QTest::newRow("Hg") << "Hg" << 0;
    QTest::newRow("ABCDE") << "ABCDE" << 11;
    QTest::newRow("jy") << "jy" << 3;
}

void FontFileTest::textIsDrawnInTheFilesGlyphs()
{
    QFETCH(QString, text);
    QFETCH(int, templateIndex);
    FontFileError error{};
    const std::optional<ButtonFace> face = buttonFaceFromFile(m_fontPath, &error);
    QVERIFY(face);
    QVERIFY(face->condenseToFit);
    QVERIFY(!face->isLcars);
    QCOMPARE(QFontInfo(face->font).family(), kFamily);

    PictureBox box = makeButtonPictureBox(*face);
    QCOMPARE(box.lastTextColumn(), std::optional<int>(kTextLastColumn));
    composeColouredButton(templateIndex, text, {}, box);
    const Extent ink = glyphExtent(box.image(), templateIndex);

    // Where the file's own outlines put the ink: the cell's top 50 twips down, the baseline
    // its typographic ascender below that, the text's start from the position table.
    const QRawFont raw(m_fontData, pixelSize(), QFont::PreferNoHinting);
    const QByteArray os2 = raw.fontTable("OS/2");
    QVERIFY(os2.size() >= 70);
    const qreal baseline =
        qRound(kTextTopTwips / kTwipsPerPixel) +
        qFromBigEndian<qint16>(os2.constData() + 68) * pixelSize() / raw.unitsPerEm();
    const int start = qRound(kTextLeftTwips[text.size() - 1] / kTwipsPerPixel);
    QRectF outline;
    qreal pen = start;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        QVERIFY2(glyphs[i] != 0, "the fixture lacks a character");
        outline |= raw.boundingRect(glyphs[i]).translated(pen, baseline);
        pen += advances[i].x();
    }
    const auto describe = [&] {
        return qPrintable(QStringLiteral("ink x %1..%2 y %3..%4, outline x %5..%6 y %7..%8")
                              .arg(ink.left)
                              .arg(ink.right)
                              .arg(ink.top)
                              .arg(ink.bottom)
                              .arg(outline.left())
                              .arg(outline.right())
                              .arg(outline.top())
                              .arg(outline.bottom()));
    };
    const int top = int(std::floor(outline.top()));
    const int bottom = std::min(kButtonHeight - 1, int(std::ceil(outline.bottom())) - 1);
    const int left = int(std::floor(outline.left()));
    QVERIFY2(std::abs(ink.top - top) <= 1, describe());
    QVERIFY2(std::abs(ink.bottom - bottom) <= 1, describe());
    QVERIFY2(std::abs(ink.left - left) <= 1, describe());
    // The fitting rule: never into the rounded end; a text that fits keeps its width.
    QVERIFY2(ink.right <= kTextLastColumn, describe());
    const int right = int(std::ceil(outline.right())) - 1;
    if (right <= kTextLastColumn)
        QVERIFY2(std::abs(ink.right - right) <= 1, describe());
    else
        QVERIFY2(ink.right >= kTextLastColumn - 1, describe());
}

void FontFileTest::fileStylePicksItsFace()
{
    // The embedded face is Bebas Neue Regular; the bold file of the same family must give bold.
    const QString bold = QStringLiteral(CORVANE_BEBAS_NEUE_BOLD);
    QVERIFY2(QFile::exists(bold), CORVANE_BEBAS_NEUE_BOLD " (fonts-bebas-neue) is missing");
    const std::optional<ButtonFace> face = buttonFaceFromFile(bold, nullptr);
    QVERIFY(face);
    QCOMPARE(QFontInfo(face->font).styleName(), QStringLiteral("Bold"));
    QVERIFY(face->condenseToFit);
}

void FontFileTest::otherFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("contents"); // written to the file unless "missing"/"folder"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    const int notAFont = int(FontFileError::NotAFont), cannotRead = int(FontFileError::CannotRead);
    QTest::newRow("text") << QByteArray("hello, world\n") << "file" << notAFont;
    QTest::newRow("empty") << QByteArray() << "file" << notAFont;
    QTest::newRow("PNG image") << encodeImage(composeButtonImage(2, QStringLiteral("OK")),
                                              ImageFormat::Png)
                               << "file" << notAFont;
    // A bitmap font, which FreeType reads too.
    QTest::newRow("BDF font")
        << QByteArray("STARTFONT 2.1\n"
                      "FONT -misc-fixture-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                      "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n"
                      "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
                      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                      "SWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                      "FF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n")
        << "file" << notAFont;
    QTest::newRow("font tag alone") << QByteArray("OTTO", 4) << "file" << notAFont;
    QTest::newRow("missing") << QByteArray() << "missing" << cannotRead;
    QTest::newRow("folder") << QByteArray() << "folder" << cannotRead;
}

void FontFileTest::otherFilesAreRefused()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, kind);
    QFETCH(int, error);
    const QString path = m_dir.filePath(QStringLiteral("other-") + QTest::currentDataTag());
    if (kind == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    }
    const QStringList familiesBefore = QFontDatabase::families();
    FontFileError why{};
    QVERIFY(!buttonFaceFromFile(path, &why));
    QCOMPARE(int(why), error);
    QCOMPARE(QFontDatabase::families(), familiesBefore);
}

void FontFileTest::damagedFilesAreRefused_data()
{
    using namespace corvane::test;
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("error"); // FontFileError::None: taken and drawn
    const int none = int(FontFileError::None), cut = int(FontFileError::Truncated),
              outside = int(FontFileError::TextOutside);
    const QByteArray bebas = embeddedBebasNeue();
    QVERIFY(!bebas.isEmpty());
    QTest::newRow("whole") << bebas << none;
    QTest::newRow("one byte short") << bebas.chopped(1) << cut;
    // FreeType loads these, as it reads the kerning only when it shapes a text.
    const QByteArray kerningLast = withTableLast(bebas, "GPOS");
    QTest::newRow("kerning moved to the end, whole") << kerningLast << none;
    QTest::newRow("kerning moved to the end, cut in it")
        << kerningLast.first(kerningLast.size() - tableLength(bebas, "GPOS") / 2) << cut;
    QTest::newRow("kerning moved to the end, one byte short") << kerningLast.chopped(1) << cut;
    QTest::newRow("a table past the end")
        << withTable(bebas, "GPOS", quint32(bebas.size()), 16) << cut;
    QTest::newRow("a table ending at the end")
        << withTable(bebas, "post", quint32(bebas.size()) - 32, 32) << none;
    QTest::newRow("a table one byte longer than the file")
        << withTable(bebas, "post", quint32(bebas.size()) - 32, 33) << cut;
    QTest::newRow("a table's length near 2^32")
        << withTable(bebas, "name", tableOffset(bebas, "name"), 0xFFFFFFF0u) << cut;
    QTest::newRow("collection") << asCollection(bebas) << none;
    QTest::newRow("collection, one byte short") << asCollection(bebas).chopped(1) << cut;
    QByteArray faceAway = asCollection(bebas);
    qToBigEndian<quint32>(quint32(faceAway.size()), faceAway.data() + 12);
    QTest::newRow("collection, its face past the end") << faceAway << cut;
    QByteArray manyFaces = asCollection(bebas);
    qToBigEndian<quint32>(0x40000000u, manyFaces.data() + 8);
    QTest::newRow("collection, more faces than the file holds") << manyFaces << cut;

    // Bebas Neue's glyphs reach from -179 to 887 units (of 1000) around the baseline, which
    // stands 3 pixels, and 21.33 pixels per 1000 units of ascender, below the button's top. They
    // come within a pixel of the button from an ascender of -366.5 to one of 1871.4.
    QTest::newRow("ascender 32767") << withAscender(bebas, 32767) << outside;
    QTest::newRow("ascender -32768") << withAscender(bebas, -32768) << outside;
    QTest::newRow("ascender 1871") << withAscender(bebas, 1871) << none;
    QTest::newRow("ascender 1872") << withAscender(bebas, 1872) << outside;
    QTest::newRow("ascender -366") << withAscender(bebas, -366) << none;
    QTest::newRow("ascender -367") << withAscender(bebas, -367) << outside;
}

void FontFileTest::damagedFilesAreRefused()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, error);
    // Under the build folder, like everything the tests write.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.otf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    file.close();

    const QStringList familiesBefore = QFontDatabase::families();
    FontFileError why{};
    const std::optional<ButtonFace> face = buttonFaceFromFile(path, &why);
    if (error != int(FontFileError::None)) {
        QVERIFY(!face);
        QCOMPARE(int(why), error);
        QCOMPARE(QFontDatabase::families(), familiesBefore);
        return;
    }
    QVERIFY(face);
}

void FontFileTest::textOutsideTheButtonIsTold()
{
    // Ascenders from far above to far below the button, through both edges: a text said to
    // show has ink in the button, and one said to be outside has none.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts-XXXXXX"));
    QVERIFY(dir.isValid());
    const QByteArray bebas = test::embeddedBebasNeue();
    int shown = 0, outside = 0;
    for (int ascender = -400; ascender <= 1900; ascender += 3) {
        const QString path = dir.filePath(QStringLiteral("a%1.otf").arg(ascender));
        QFile file(path);
        const QByteArray contents = test::withAscender(bebas, qint16(ascender));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        const std::optional<ButtonFace> face = buttonFaceFromFile(path, nullptr);
        if (!face)
            continue; // every glyph outside, told when the file is read
        for (const QString &text : {QStringLiteral("OK"), QStringLiteral("_"),
                                    QStringLiteral("\u00c9"), QStringLiteral("A B")}) {
            PictureBox box = makeButtonPictureBox(*face);
            composeColouredButton(4, text, {}, box);
            const Extent ink = glyphExtent(box.image(), 4);
            const int inkRows = std::max(0, ink.bottom - ink.top + 1);
            const bool shows = textShowsInTheButton(*face, text);
            QVERIFY2(shows == (inkRows > 0),
                     qPrintable(QStringLiteral("ascender %1, %2: %3 rows of ink")
                                    .arg(ascender)
                                    .arg(text)
                                    .arg(inkRows)));
            ++(shows ? shown : outside);
        }
    }
    QVERIFY(shown > 0 && outside > 0);
    // Blanks have nothing to place, and are never outside.
    const std::optional<ButtonFace> far =
        buttonFaceFromFile(dir.filePath(QStringLiteral("a1865.otf")), nullptr);
    QVERIFY(far);
    QVERIFY(textShowsInTheButton(*far, QStringLiteral("  ")));
}

QTEST_MAIN(FontFileTest)
#include "tst_fontfile.moc"
