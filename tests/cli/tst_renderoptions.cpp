// The renderer's options, through the command line as scripts use it, checked against the
// published shape and against the buttons the renderer draws without them.
#include "commandline.h"
#include "cornerink.h"
#include "damagedfont.h"
#include "publishedshape.h"
#include "templates.h"
#include "textblend.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::cli;
using corvane::test::CornerInk;
using corvane::test::onBar;
using corvane::test::readCornerInk;

// Calls the command line inside the test process, with its output caught in strings, and reads the
// written files back. Most checks are relative: a plain button is drawn first, then the same
// button with an option, and the two are compared pixel by pixel or byte by byte. Many data rows
// carry a batch flag, so that an option is tried both on a single button and on a list. Refusals
// are checked by exit status, message and the absence of output files.
class RenderOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void transparentClearsExactlyTheCorners_data();
    void transparentClearsExactlyTheCorners();
    void scaledPixelsAreExactBlocks_data();
    void scaledPixelsAreExactBlocks();
    void barAndTextColours_data();
    void barAndTextColours();
    void listLinesGiveTheirOwnColours();
    void fontFileDrawsTheText();
    void fontInkOverACornerStaysOpaque_data();
    void fontInkOverACornerStaysOpaque();
    void badValuesAreUsageErrors_data();
    void badValuesAreUsageErrors();
    void badValuesAreWordedInFull_data();
    void badValuesAreWordedInFull();
    void fontThatCannotShowTheTextIsRefused_data();
    void fontThatCannotShowTheTextIsRefused();
    void helpListsTheOptions();

private:
    // The status starts at -1 so that a result nobody filled in does not look like success.
    // Standard output is not kept here, which is why the help test calls runCommandLine() itself.
    struct Run {
        int status = -1;
        QString err;
    };
    Run run(QStringList arguments);
    // One button, drawn in single mode or as the only line of a batch, and read back.
    QImage render(int index, const QString &text, const QStringList &options, bool batch);
    QByteArray renderBytes(int index, const QString &text, const QStringList &options, bool batch);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);

    // Made anew by init() before each data row, so "b" and "out" from an earlier row cannot
    // satisfy or spoil a later check.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Numbers the files of renderBytes(). One test draws several buttons into the same folder, and
    // the number keeps a later drawing from being confused with an earlier file.
    int m_renders = 0;
};

namespace {

// An empty argument leaves its option out altogether instead of passing an empty value. For
// example, ("#336699", "") gives just --color #336699, and ("", "") gives an empty list, which
// draws the template's own colours.
QStringList colourOptions(const QString &bar, const QString &text)
{
    QStringList options;
    if (!bar.isEmpty())
        options << QStringLiteral("--color") << bar;
    if (!text.isEmpty())
        options << QStringLiteral("--text-color") << text;
    return options;
}

// Forces alpha to 255, so that a comparison with a qRgb() value depends on the colour alone.
QRgb rgb(QRgb pixel)
{
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

} // namespace

void RenderOptionsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Takes the arguments by value because it puts the program name in front, as argv would have it.
// Callers therefore pass options only, and their own lists stay unchanged.
RenderOptionsTest::Run RenderOptionsTest::run(QStringList arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    CommandLineIo io{outStream, errStream};
    arguments.prepend(QStringLiteral("corvane-button"));
    Run result;
    result.status = runCommandLine(arguments, io);
    result.err = err;
    return result;
}

// The file is closed, and so flushed, when this returns, which lets the next run() read it whole.
// A failed check leaves this helper and marks the test as failed, but does not stop the calling
// test.
void RenderOptionsTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Draws one button and returns the file's bytes exactly as written, or an empty array when the run
// fails or the file cannot be opened. The third call in batch mode, for instance, writes
// button-3.txt with one line, index, text and "b", and reads button-3.d/b. Neither output name has
// an extension, so the picture format follows from the options and not from the name.
QByteArray RenderOptionsTest::renderBytes(int index, const QString &text,
                                          const QStringList &options, bool batch)
{
    const QString name = QStringLiteral("button-%1").arg(++m_renders);
    Run result;
    if (batch) {
        const QString folder = path(name + QStringLiteral(".d"));
        QDir().mkpath(folder);
        // The text is filled in by the last arg() call, so a percent sign in it is not taken for
        // another placeholder.
        writeFile(name + QStringLiteral(".txt"),
                  QStringLiteral("%1\t%2\tb\n").arg(index).arg(text).toUtf8());
        result = run(QStringList{QStringLiteral("--batch"), path(name + QStringLiteral(".txt")),
                                 QStringLiteral("--output-dir"), folder} +
                     options);
        QFile file(QDir(folder).filePath(QStringLiteral("b")));
        if (result.status != kExitSuccess || !file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    result =
        run(QStringList{QStringLiteral("--template"), QString::number(index),
                        QStringLiteral("--text"), text, QStringLiteral("--output"), path(name)} +
            options);
    QFile file(path(name));
    if (result.status != kExitSuccess || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Brings BMP and PNG results to one pixel format, so that two images can be compared with ==.
// Bytes that cannot be decoded, including the empty array of a failed run, give a null image, so
// callers check the size or isNull() before relying on pixels.
QImage RenderOptionsTest::render(int index, const QString &text, const QStringList &options,
                                 bool batch)
{
    return QImage::fromData(renderBytes(index, text, options, batch))
        .convertToFormat(QImage::Format_ARGB32);
}

void RenderOptionsTest::transparentClearsExactlyTheCorners_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("batch");
    QTest::newRow("pure red ABCDE") << 11 << "ABCDE" << 1 << false;
    QTest::newRow("white OK in a batch") << 5 << "OK" << 1 << true;
    QTest::newRow("pale yellow WWWWW at 3x in a batch") << 4 << "WWWWW" << 3 << true;
    QTest::newRow("bare dusky purple at 16x") << 0 << "" << 16 << false;
}

// Draws the button twice, once plain and once with --transparent and --scale, and maps each large
// pixel back to the plain pixel it came from. Bar pixels must be identical including alpha; the
// others must have been black and become fully transparent.
void RenderOptionsTest::transparentClearsExactlyTheCorners()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(bool, batch);
    const QStringList png{QStringLiteral("--format"), QStringLiteral("png")};
    const QImage plain = render(templateIndex, text, png, batch);
    const QImage clear =
        render(templateIndex, text,
               png + QStringList{QStringLiteral("--transparent"), QStringLiteral("--scale"),
                                 QString::number(scale)},
               batch);
    QCOMPARE(plain.size(), QSize(kButtonWidth, kButtonHeight));
    QCOMPARE(clear.size(), plain.size() * scale);
    int transparent = 0;
    for (int y = 0; y < clear.height(); ++y) {
        for (int x = 0; x < clear.width(); ++x) {
            // Integer division undoes the scaling: at 3x, columns 12 to 14 all map to plain column
            // 4.
            const QRgb before = plain.pixel(x / scale, y / scale), after = clear.pixel(x, y);
            const QString where = QStringLiteral("%1,%2").arg(x).arg(y);
            if (onBar(x / scale, y / scale)) {
                QVERIFY2(after == before, qPrintable(where));
            } else {
                QVERIFY2(before == qRgb(0, 0, 0) && qAlpha(after) == 0, qPrintable(where));
                ++transparent;
            }
        }
    }
    // A button has 68 corner pixels, and scaling multiplies each by scale squared: 612 at 3x and
    // 17408 at 16x. The total also catches a picture in which the loop met no corner at all.
    QCOMPARE(transparent, 68 * scale * scale);
}

void RenderOptionsTest::scaledPixelsAreExactBlocks_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("batch");
    QTest::newRow("1x") << 11 << "ABCDE" << 1 << "bmp" << false;
    QTest::newRow("2x bmp") << 11 << "ABCDE" << 2 << "bmp" << false;
    QTest::newRow("4x png in a batch") << 8 << "WARP" << 4 << "png" << true;
    QTest::newRow("16x bmp in a batch") << 3 << "I" << 16 << "bmp" << true;
    QTest::newRow("5x png, bare") << 6 << "" << 5 << "png" << false;
}

// Compares a scaled button with the unscaled one of the same format. At 2x, the pixels (10,6),
// (11,6), (10,7) and (11,7) must all equal plain pixel (5,3); smoothing between neighbours would
// break this at the edge of a glyph.
void RenderOptionsTest::scaledPixelsAreExactBlocks()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(QString, format);
    QFETCH(bool, batch);
    const QStringList formatOption{QStringLiteral("--format"), format};
    const QByteArray plainBytes = renderBytes(templateIndex, text, formatOption, batch);
    const QByteArray scaledBytes = renderBytes(
        templateIndex, text,
        formatOption + QStringList{QStringLiteral("--scale"), QString::number(scale)}, batch);
    // At 1x the option must change nothing, so the whole files are compared, headers included, and
    // not just their pixels.
    if (scale == 1)
        QCOMPARE(scaledBytes, plainBytes);
    // Decoded directly instead of through render(), because the conversion to ARGB32 there would
    // give the image an alpha channel and make the hasAlphaChannel() check below meaningless.
    const QImage plain = QImage::fromData(plainBytes);
    const QImage scaled = QImage::fromData(scaledBytes);
    QCOMPARE(scaled.size(), QSize(kButtonWidth, kButtonHeight) * scale);
    QCOMPARE(scaled.hasAlphaChannel(), false);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            if (scaled.pixel(x, y) != plain.pixel(x / scale, y / scale))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
}

void RenderOptionsTest::barAndTextColours_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("bar");        // empty: the template's colour
    QTest::addColumn<QString>("textColour"); // empty: black
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("batch");
    QTest::newRow("#336699 bar, ABCDE") << 0 << "#336699"
                                        << ""
                                        << "ABCDE" << false;
    QTest::newRow("#336699 bar, OK in a batch") << 11 << "#336699"
                                                << ""
                                                << "OK" << true;
    QTest::newRow("white text on pure red") << 11 << ""
                                            << "#FFFFFF"
                                            << "ABCDE" << false;
    QTest::newRow("yellow text on #202020 in a batch") << 2 << "#202020"
                                                       << "#ffff00"
                                                       << "WARP" << true;
    QTest::newRow("lower-case digits, wide text") << 9 << "#00ff80"
                                                  << "#800040"
                                                  << "WWWWW" << false;
}

// Works in three steps: the bare button proves the bar colour, the button with text proves the
// blending, and a last run proves that --template can be left out. The bare pictures are needed
// for the second step too, as the background from which the glyphs are blended.
void RenderOptionsTest::barAndTextColours()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, bar);
    QFETCH(QString, textColour);
    QFETCH(QString, text);
    QFETCH(bool, batch);
    const TemplateColour &t = kTemplateColours[templateIndex];
    // Both branches give an opaque QRgb, so the expected colour has the same form whether it comes
    // from the template table or from the option.
    const QRgb barColour = bar.isEmpty() ? qRgb(t.red, t.green, t.blue) : QColor(bar).rgb();
    const QRgb ink = textColour.isEmpty() ? qRgb(0, 0, 0) : QColor(textColour).rgb();

    // The bar: its colour on every bar pixel, black on the corners.
    const QImage bare = render(templateIndex, QString(), colourOptions(bar, textColour), batch);
    QCOMPARE(bare.size(), QSize(kButtonWidth, kButtonHeight));
    for (int y = 0; y < kButtonHeight; ++y)
        for (int x = 0; x < kButtonWidth; ++x)
            QVERIFY2(rgb(bare.pixel(x, y)) == (onBar(x, y) ? barColour : qRgb(0, 0, 0)),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));

    // The text: the glyphs of the plain button, blended toward the text colour from the bar.
    const QImage plainBare = render(templateIndex, QString(), {}, batch);
    const QImage plain = render(templateIndex, text, {}, batch);
    const QImage coloured = render(templateIndex, text, colourOptions(bar, textColour), batch);
    // Hands over two matching sets: bare picture, picture with text and ink colour, first for the
    // plain button and then for the coloured one. The plain ink is black, the default.
    const test::TextBlend blend =
        test::textBlend(plainBare, plain, qRgb(0, 0, 0), bare, coloured, ink);
    QVERIFY2(blend.broken.isEmpty(), qPrintable(blend.broken));
    // Both counts must be above zero, otherwise a picture whose text is missing could pass for
    // lack of pixels to check.
    QVERIFY(blend.full > 0);
    QVERIFY(blend.partial > 0);

    // With a bar colour of its own, a single button needs no template.
    if (!bar.isEmpty() && !batch) {
        const QString file = path(QStringLiteral("without-template"));
        QCOMPARE(run(QStringList{"--text", text, "--output", file} + colourOptions(bar, textColour))
                     .status,
                 kExitSuccess);
        QCOMPARE(QImage(file).convertToFormat(QImage::Format_ARGB32), coloured);
    }
}

// Runs one list with good and bad lines together, then compares the files of the good lines with
// single buttons drawn from the equivalent options. A second list sets colours in its line and on
// the command line at once.
void RenderOptionsTest::listLinesGiveTheirOwnColours()
{
    // A comment stays a comment even when it looks like a colour; fields beyond NAME are
    // new and optional, so the lists of old mean what they meant.
    writeFile(QStringLiteral("list.txt"), "# a comment\n"
                                          "11\tABCDE\tplain\n"
                                          "11\tABCDE\tbar\t#336699\n"
                                          "11\tABCDE\tboth\t#336699\t#FFFFFF\n"
                                          "11\tABCDE\ttext\t\t#ffffff\n"
                                          "11\tABCDE\tempty\t\t\n"
                                          "#336699\tABCDE\tcomment\n"
                                          "11\tABCDE\tnamed\tblue\n"
                                          "11\tABCDE\textra\t#336699\t#FFFFFF\tmore\n"
                                          "11\tABCDE\tnotext\t#336699\t#FFF\n");
    QDir().mkpath(path(QStringLiteral("out")));
    const QString out = path(QStringLiteral("out"));
    const Run result = run({QStringLiteral("--batch"), path(QStringLiteral("list.txt")),
                            QStringLiteral("--output-dir"), out});
    QCOMPARE(result.status, kExitWriteFailed);
    // Comments count towards the line number: "named" is the eighth line of the file although it
    // is the sixth button. The three bad lines have a colour name, a field too many and a
    // three-digit colour.
    for (const char *line : {"line 8:", "line 9:", "line 10:"})
        QVERIFY2(result.err.contains(QLatin1String(line)), qPrintable(result.err));
    // A bad line does not stop the list or cost the good lines their files. The exact listing also
    // shows that the line starting with #336699 was skipped as a comment and that the refused
    // lines left nothing.
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
             QStringList({"bar", "both", "empty", "plain", "text"}));

    // A file that cannot be opened reads as empty, which then differs from the bytes expected of a
    // successful drawing.
    const auto file = [&](const char *name) {
        QFile f(QDir(out).filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString abcde = QStringLiteral("ABCDE");
    QCOMPARE(file("plain"), renderBytes(11, abcde, {}, false));
    QCOMPARE(file("empty"), renderBytes(11, abcde, {}, false));
    QCOMPARE(file("bar"), renderBytes(11, abcde, colourOptions("#336699", ""), false));
    QCOMPARE(file("both"), renderBytes(11, abcde, colourOptions("#336699", "#FFFFFF"), false));
    // The line has an empty COLOR field, which keeps the template's bar, and writes the digits in
    // lower case; the same bytes as for "#FFFFFF" show that case makes no difference.
    QCOMPARE(file("text"), renderBytes(11, abcde, colourOptions("", "#FFFFFF"), false));
    // Guards the comparisons above: if the bar colour were ignored in both modes, they would agree
    // and still prove nothing.
    QVERIFY(file("plain") != file("bar"));

    // A line's colour wins over the command line's, which the other lines keep.
    writeFile(QStringLiteral("over.txt"), "1\tA\tbase\n1\tA\tover\t#336699\t#FFFF00\n");
    const QString over = path(QStringLiteral("over"));
    QDir().mkpath(over);
    QCOMPARE(
        run({QStringLiteral("--batch"), path(QStringLiteral("over.txt")),
             QStringLiteral("--output-dir"), over, QStringLiteral("--color"),
             QStringLiteral("#00FF00"), QStringLiteral("--text-color"), QStringLiteral("#0000FF")})
            .status,
        kExitSuccess);
    QFile base(QDir(over).filePath(QStringLiteral("base"))),
        overridden(QDir(over).filePath(QStringLiteral("over")));
    QVERIFY(base.open(QIODevice::ReadOnly) && overridden.open(QIODevice::ReadOnly));
    QCOMPARE(base.readAll(),
             renderBytes(1, QStringLiteral("A"), colourOptions("#00FF00", "#0000FF"), false));
    QCOMPARE(overridden.readAll(),
             renderBytes(1, QStringLiteral("A"), colourOptions("#336699", "#FFFF00"), false));
}

// Draws a "p" with and without --font and finds how far down the ink reaches. The descender shows
// that the glyph really comes from the given file and not from the built-in font.
void RenderOptionsTest::fontFileDrawsTheText()
{
    const QString font = QStringLiteral(CORVANE_TEST_FONT);
    QVERIFY2(QFile::exists(font), CORVANE_TEST_FONT " (fonts-dejavu-core) is missing");
    const QStringList withFont{QStringLiteral("--font"), font};
    // DejaVu Sans has descenders; the button font's capitals end well above the bottom.
    const QImage plain = render(5, QStringLiteral("p"), {}, false);
    const QImage single = render(5, QStringLiteral("p"), withFont, false);
    const QImage batch = render(5, QStringLiteral("p"), withFont, true);
    // Comes before the comparison because two failed runs would both give null images, and those
    // compare equal.
    QVERIFY(!single.isNull());
    QCOMPARE(batch, single);
    // Returns the last row holding a pixel that is not white, or -1 if there is none. Template 5
    // has a white bar, so what differs is ink; the outer columns are left out because the black
    // corners there would count as ink too.
    const auto lowestInk = [](const QImage &image) {
        int lowest = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 6; x < 63; ++x)
                if (rgb(image.pixel(x, y)) != qRgb(255, 255, 255))
                    lowest = y;
        return lowest;
    };
    QVERIFY2(lowestInk(plain) < 20, qPrintable(QString::number(lowestInk(plain))));
    QVERIFY2(lowestInk(single) >= 21, qPrintable(QString::number(lowestInk(single))));
}

void RenderOptionsTest::fontInkOverACornerStaysOpaque_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("batch");
    // The last "q"'s stem, condensed to end at column 64, runs down into row 22.
    QTest::newRow("qqqqq") << "qqqqq" << 1 << false;
    QTest::newRow("qqqqq at 2x in a batch") << "qqqqq" << 2 << true;
}

// Clearing the corners must not cut away text that reaches into them. Black ink on a black corner
// cannot be seen in the opaque picture, so a third drawing with white text shows where the ink
// lies, and the transparent picture is judged against it.
void RenderOptionsTest::fontInkOverACornerStaysOpaque()
{
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(bool, batch);
    const QStringList withFont{QStringLiteral("--font"), QStringLiteral(CORVANE_TEST_FONT),
                               QStringLiteral("--format"), QStringLiteral("png")};
    const QImage opaque = render(5, text, withFont, batch);
    // White text takes every corner pixel it covers at all away from black: there lies ink.
    const QImage white = render(5, text, withFont + colourOptions({}, "#FFFFFF"), batch);
    const QImage clear =
        render(5, text,
               withFont + QStringList{QStringLiteral("--transparent"), QStringLiteral("--scale"),
                                      QString::number(scale)},
               batch);
    QCOMPARE(clear.size(), opaque.size() * scale);
    const CornerInk corners = readCornerInk(clear, opaque, scale, white, qRgb(0, 0, 0));
    QVERIFY2(corners.wrong.isEmpty(), qPrintable(corners.wrong));
    // Cleared and inked pixels together must account for every corner pixel, 68 at 1x and 272 at
    // 2x, so none is left uncounted.
    QCOMPARE(corners.transparent + corners.inked, 68 * scale * scale);
    // Black ink over the black corner, which no colour tells from the corner, stays.
    QVERIFY2(corners.inkedBlack > 0, qPrintable(QString::number(corners.inkedBlack)));
}

// The rows come from just outside what is accepted: 0 and 17 around the range 1 to 16, three or
// eight hex digits where six are needed. In "scale twice" both values are valid on their own, so
// the repetition is what gets refused.
void RenderOptionsTest::badValuesAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("batch");
    const QString png = QStringLiteral("--format=png");
    QTest::newRow("colour name") << QStringList{"--color", "red"} << "--color" << false;
    QTest::newRow("short colour") << QStringList{"--color", "#FFF"} << "--color" << false;
    QTest::newRow("colour without #") << QStringList{"--color", "FF9C00"} << "--color" << true;
    QTest::newRow("colour with alpha") << QStringList{"--color", "#FF9C00FF"} << "--color" << false;
    QTest::newRow("text colour not hex")
        << QStringList{"--text-color", "#12345G"} << "--text-color" << true;
    QTest::newRow("scale 0") << QStringList{"--scale", "0"} << "--scale" << false;
    QTest::newRow("scale 17") << QStringList{"--scale", "17"} << "--scale" << true;
    QTest::newRow("scale 2.5") << QStringList{"--scale", "2.5"} << "--scale" << false;
    QTest::newRow("scale -1") << QStringList{"--scale=-1"} << "--scale" << false;
    QTest::newRow("scale empty") << QStringList{"--scale", ""} << "--scale" << false;
    QTest::newRow("scale twice") << QStringList{"--scale", "2", "--scale", "3"} << "--scale"
                                 << false;
    QTest::newRow("transparent bmp") << QStringList{"--transparent"} << "--transparent" << false;
    QTest::newRow("transparent bmp in a batch")
        << QStringList{"--transparent", "--format", "bmp"} << "--transparent" << true;
    QTest::newRow("font is text") << QStringList{png, "--font", "notes.txt"} << "--font" << false;
    QTest::newRow("font is missing") << QStringList{"--font", "missing.ttf"} << "--font" << true;
    QTest::newRow("font is a folder") << QStringList{"--font", "."} << "--font" << false;
    // Neither ends: one reads forever, the other waits for a writer.
    QTest::newRow("font is a device") << QStringList{"--font", "/dev/zero"} << "--font" << false;
    QTest::newRow("font is a FIFO") << QStringList{"--font", "fifo"} << "--font" << true;
}

// Prepares the files for either mode in each row, runs the bad option after an otherwise valid
// command, and expects a usage error that names the option. The option is thus the sole reason for
// the refusal.
void RenderOptionsTest::badValuesAreUsageErrors()
{
    QFETCH(QStringList, options);
    QFETCH(QString, named);
    QFETCH(bool, batch);
    writeFile(QStringLiteral("notes.txt"), "not a font\n");
    writeFile(QStringLiteral("list.txt"), "11\tABCDE\tb\n");
    QDir().mkpath(path(QStringLiteral("out")));
    if (!QFileInfo::exists(path(QStringLiteral("fifo"))))
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    // The data function runs before init() has made this row's folder, so it can give bare names
    // only. They become full paths here; /dev/zero is already absolute and stays as it is.
    for (QString &option : options) {
        if (option == u"notes.txt" || option == u"missing.ttf" || option == u"." ||
            option == u"fifo")
            option = path(option);
    }
    const QStringList mode =
        batch ? QStringList{"--batch", path("list.txt"), "--output-dir", path("out")}
              : QStringList{"--template", "11", "--text", "ABCDE", "--output", path("b")};
    const Run result = run(mode + options);
    QCOMPARE(result.status, kExitUsage);
    QVERIFY2(result.err.contains(named), qPrintable(result.err));
    // Both destinations are checked whatever the mode, since a usage error must come before
    // anything is written, even for a list whose line is good.
    QVERIFY(!QFile::exists(path("b")));
    QVERIFY(QDir(path("out")).isEmpty());
}

// Raw string literals keep the quotation marks of the messages readable. The two patterns differ
// on purpose: a bad option is a usage error and ends with the hint about --help, while a bad list
// line gives its number and a count of lines not written.
void RenderOptionsTest::badValuesAreWordedInFull_data()
{
    // The same sentences as the service's for the same rules (one wording of each), whole.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("line"); // a batch's only line; empty: single mode
    QTest::addColumn<QString>("err");
    const QString usage =
        QStringLiteral("corvane-button: %1\nTry 'corvane-button --help' for more information.\n");
    QTest::newRow("colour") << QStringList{"--color", "red"} << QByteArray()
                            << usage.arg(R"(--color "red" is not a colour written #RRGGBB)");
    QTest::newRow("text colour")
        << QStringList{"--text-color", "#12345G"} << QByteArray()
        << usage.arg(R"(--text-color "#12345G" is not a colour written #RRGGBB)");
    QTest::newRow("scale") << QStringList{"--scale", "17"} << QByteArray()
                           << usage.arg(R"(--scale "17" is not a whole number from 1 to 16)");
    QTest::newRow("scale twice") << QStringList{"--scale", "2", "--scale", "3"} << QByteArray()
                                 << usage.arg("--scale is given more than once");
    // This call also lacks --format png, so it breaks two rules; the expected text reports the
    // repetition and nothing about the format.
    QTest::newRow("flag twice") << QStringList{"--transparent", "--transparent"} << QByteArray()
                                << usage.arg("--transparent is given more than once");
    QTest::newRow("transparent bmp")
        << QStringList{"--transparent"} << QByteArray()
        << usage.arg("--transparent needs --format png; bmp has no transparency");
    const QString line =
        QStringLiteral("corvane-button: line 1: %1\ncorvane-button: 1 of 1 lines not written\n");
    QTest::newRow("line's colour") << QStringList() << QByteArray("11\tABCDE\tb\tred\n")
                                   << line.arg(R"(COLOR "red" is not a colour written #RRGGBB)");
    // The two tabs leave COLOR empty, so the value falls into the next field and the message must
    // say TEXT-COLOR. Messages about a line use the field's name, not that of the option.
    QTest::newRow("line's text colour")
        << QStringList() << QByteArray("11\tABCDE\tb\t\t#00\n")
        << line.arg(R"(TEXT-COLOR "#00" is not a colour written #RRGGBB)");
}

void RenderOptionsTest::badValuesAreWordedInFull()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, line);
    QFETCH(QString, err);
    QDir().mkpath(path(QStringLiteral("out")));
    QStringList mode{"--template", "11", "--text", "ABCDE", "--output", path("b")};
    // A row with a list line replaces the single-button command by a batch; the options are empty
    // in those rows, so the line alone causes the error.
    if (!line.isEmpty()) {
        writeFile(QStringLiteral("list.txt"), line);
        mode = QStringList{"--batch", path("list.txt"), "--output-dir", path("out")};
    }
    QCOMPARE(run(mode + options).err, err);
}

// perText separates two kinds of refusal. A damaged file or extreme metrics make the font useless
// for the whole run, whereas the other rows use a font that can still draw the text in "shown" but
// not the one in "text".
void RenderOptionsTest::fontThatCannotShowTheTextIsRefused_data()
{
    using namespace corvane::test;
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");   // a text the font does show, for a list's good line
    QTest::addColumn<bool>("perText");    // refused for the text, not for the file
    QTest::addColumn<QString>("problem"); // %1 is the quoted font path
    const QByteArray bebas = embeddedBebasNeue();
    QTest::newRow("cut short") << bebas.chopped(1) << "OK"
                               << "OK" << false
                               << "--font %1 is cut short or damaged: a table it lists runs "
                                  "past its end";
    const QByteArray kerningLast = withTableLast(bebas, "GPOS");
    QTest::newRow("cut in its kerning")
        << kerningLast.chopped(100) << "OK"
        << "OK" << false << "--font %1 is cut short or damaged: a table it lists runs past its end";
    // 32767 and -32768 are the ends of the signed 16-bit range in which a font stores its
    // ascender. The milder values 1700 and -200 further down push out one text while another still
    // reaches the button.
    QTest::newRow("ascender 32767")
        << withAscender(bebas, 32767) << "OK"
        << "OK" << false << "--font %1 has metrics that put the text outside the button";
    QTest::newRow("ascender -32768")
        << withAscender(bebas, -32768) << "OK"
        << "OK" << false << "--font %1 has metrics that put the text outside the button";
    QTest::newRow("no character of the text")
        << bebas << "あい"
        << "OK" << true
        << "--font %1 has none of the characters of \"あい\"; the button would have no text";
    QTest::newRow("one character, not in the font")
        << bebas << "あ"
        << "A" << true
        << "--font %1 has none of the characters of \"あ\"; the button would have no text";
    // The text's own glyphs below the button, while the accent of another reaches into it.
    QTest::newRow("text below the button")
        << withAscender(bebas, 1700) << "OK"
        << "\u00c9" << true << "--font %1 has metrics that put \"OK\" outside the button";
    QTest::newRow("text above the button")
        << withAscender(bebas, -200) << "AB"
        << "_" << true << "--font %1 has metrics that put \"AB\" outside the button";
}

// Writes the font to disk and uses it twice: for a single button, where each row is a usage error,
// and for a list of two lines, where the outcome depends on perText. The complete messages are
// compared, so the path and its quotation marks matter.
void RenderOptionsTest::fontThatCannotShowTheTextIsRefused()
{
    QFETCH(QByteArray, font);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, perText);
    QFETCH(QString, problem);
    // Under the build folder, like everything the tests write.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString fontPath = dir.filePath(QStringLiteral("font.otf"));
    QFile file(fontPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(font) == font.size());
    // The renderer opens the font by its path while this object still exists, so the data must be
    // flushed to disk first; otherwise an intact font could look cut short.
    file.close();
    const QString told =
        QStringLiteral("corvane-button: ") + problem.arg(QStringLiteral("\"%1\"").arg(fontPath));
    const QString usage =
        told + QStringLiteral("\nTry 'corvane-button --help' for more information.\n");

    const Run single = run({"--template", "4", "--text", text, "--font", fontPath, "--output",
                            dir.filePath(QStringLiteral("single.bmp"))});
    QCOMPARE(single.err, usage);
    QCOMPARE(single.status, kExitUsage);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("single.bmp"))));

    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    QFile listFile(list);
    QVERIFY(listFile.open(QIODevice::WriteOnly));
    listFile.write(QStringLiteral("4\t%1\tshown.bmp\n4\t%2\tnot.bmp\n").arg(shown, text).toUtf8());
    listFile.close();
    const Run batch = run({"--batch", list, "--output-dir", folder, "--font", fontPath});
    // A fault of the file itself is reported once, as a usage error without a line number, and
    // even the first line is not drawn.
    if (!perText) {
        QCOMPARE(batch.err, usage);
        QCOMPARE(batch.status, kExitUsage);
        QVERIFY(QDir(folder).isEmpty());
        return;
    }
    QCOMPARE(batch.err, QStringLiteral("corvane-button: line 2: ") +
                            problem.arg(QStringLiteral("\"%1\"").arg(fontPath)) +
                            QStringLiteral("\ncorvane-button: 1 of 2 lines not written\n"));
    QCOMPARE(batch.status, kExitWriteFailed);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"shown.bmp"});
    // The good line has the font's ink in the button.
    const QImage drawn(QDir(folder).filePath(QStringLiteral("shown.bmp")));
    // Compares with the bare picture of template 4, the one the list uses. Converting both to
    // RGB888 drops alpha and differences of pixel format, so inequality means that colours
    // changed.
    QVERIFY(drawn.convertToFormat(QImage::Format_RGB888) !=
            templatePictures()[4].convertToFormat(QImage::Format_RGB888));
}

// Calls runCommandLine() directly because run() discards standard output, where the help text
// goes.
void RenderOptionsTest::helpListsTheOptions()
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    CommandLineIo io{outStream, errStream};
    QCOMPARE(runCommandLine({"corvane-button", "--help"}, io), kExitSuccess);
    // The text is read from the string behind the stream, so whatever the stream still holds must
    // be written out first.
    outStream.flush();
    for (const char *option : {"--color", "--text-color", "--font", "--scale", "--transparent"})
        QVERIFY2(out.contains(QLatin1String(option)), option);
}

// Drawing happens inside this process, so the test needs a GUI application object and with it a Qt
// platform that can start, unlike the startup test, which leaves drawing to a child process.
QTEST_MAIN(RenderOptionsTest)
#include "tst_renderoptions.moc"
