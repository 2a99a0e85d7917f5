/*
 * Holds freshly drawn buttons against stored image files byte for byte, drawing them both in this
 * process, through the composer and encoder, and by running the button executable. initTestCase
 * reads two tab-separated lists into m_references and m_pngReferences before another slot runs,
 * and everything later draws from these lists, so both ways of drawing answer to the same files.
 * The verdicts come from difference(), which returns an empty string for a match and otherwise the
 * text of the failure message. The bytes alone decide; pixels are decoded only to say where two
 * images part.
 */
#include "composer.h"
#include "imageformat.h"
#include "processrun.h"
#include "testfiles.h"

#include <QFontDatabase>
#include <QtTest>

// The buttons as they must look, stored as the bitmap files that 出力 and the renderer write,
// and a few as the renderer's enlarged PNG files.
// Every other test holds the program against its own composer, so a Qt, FreeType or font
// update that moves a glyph passes there and fails here. scripts/reference-buttons.sh draws the
// files again when a change is meant to change the look.
class ReferenceButtonsTest : public QObject {
    Q_OBJECT
public:
    // Batch draws the whole list in one process. The other three start a process for each button,
    // so start-up and the choice of font are repeated each time.
    enum class Renderer { Batch, Single, SingleWithMachineFonts, SingleWithBuiltinFont };
    Q_ENUM(Renderer)

private slots:
    // Qt Test finds this slot by its name and runs it before the others. If it fails, no test
    // function runs, so the lists below can be taken as filled.
    void initTestCase();
    void composerDrawsTheReference_data();
    void composerDrawsTheReference();
    void rendererDrawsTheReferences_data();
    void rendererDrawsTheReferences();
    void pngReferences_data();
    void pngReferences();

private:
    struct Reference {
        int templateIndex = 0;
        QString text;
        // A file name below kFolder. It also names the test row and the file that the executable
        // writes into its temporary directory.
        QString name;
    };
    QList<Reference> m_references;
    struct PngReference {
        // Its name is the PNG file's, so difference() looks it up in the same folder as the
        // bitmaps.
        Reference button;
        int scale = 1;
        bool transparent = false;
    };
    QList<PngReference> m_pngReferences;
};

namespace {

// The macro must be a plain string literal set by the build, as QStringLiteral takes nothing else.
const QString kFolder = QStringLiteral(CORVANE_REFERENCE_DIR);

using corvane::test::readAll;

// The fields of a list line, or none for a comment or an empty line.
QStringList listFields(const QByteArray &line)
{
    // readLine() keeps the line break, and this cuts it off. Each line of a list, the last one
    // included, must therefore end in one.
    const QString text = QString::fromUtf8(line).chopped(1);
    if (text.isEmpty() || text.startsWith(u'#'))
        return {};
    // Empty fields are kept, so a button without text still has its place: "3", tab, tab, "x.bmp"
    // gives three fields with an empty one in the middle.
    return text.split(u'\t');
}

// Empty when `actual` holds the bytes of the reference `name`; otherwise how it differs.
QString difference(const QByteArray &actual, const QString &name)
{
    const QByteArray expected = readAll(kFolder + u'/' + name);
    // Two empty arrays are equal as well. The second condition makes an empty reference a
    // difference, so a drawing that produced nothing can't match it.
    if (actual == expected && !expected.isEmpty())
        return {};
    const QImage want = QImage::fromData(expected);
    const QImage got = QImage::fromData(actual);
    // Pixels can be compared only when both sides decode and have the same size. Otherwise the
    // byte counts are all there is to report.
    if (want.isNull() || got.isNull() || want.size() != got.size())
        return QStringLiteral("%1: %2 bytes, the reference %3")
            .arg(name)
            .arg(actual.size())
            .arg(expected.size());
    // The increment stands after the test for unequal pixels, so it counts differing ones only,
    // and its old value of 0 marks the first. With differences at (5, 0) and (2, 1) the count is 2
    // and the one described is (5, 0), as rows are read from the top.
    int differing = 0;
    QString first;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (want.pixel(x, y) != got.pixel(x, y) && differing++ == 0)
                first = QStringLiteral("(%1, %2) is #%3, the reference #%4 (AARRGGBB)")
                            .arg(x)
                            .arg(y)
                            .arg(got.pixel(x, y), 8, 16, QLatin1Char('0'))
                            .arg(want.pixel(x, y), 8, 16, QLatin1Char('0'));
    // Still a failure: a changed header or compression gives other bytes for the same picture, and
    // the message tells this apart from a changed look.
    if (differing == 0)
        return QStringLiteral("%1: the same pixels in other bytes").arg(name);
    return QStringLiteral("%1: %2 pixels differ, first %3").arg(name).arg(differing).arg(first);
}

} // namespace

void ReferenceButtonsTest::initTestCase()
{
    // The list the script draws the references from, in the renderer's batch format.
    QFile list(kFolder + QStringLiteral("/buttons.txt"));
    // Text mode turns a CR LF into a single line feed, which listFields() relies on when it cuts
    // one character.
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    while (!list.atEnd()) {
        const QStringList fields = listFields(list.readLine());
        if (fields.isEmpty())
            continue;
        // A failed check leaves the function at once, so the fields are indexed only when all
        // three are there. A tab inside a text would make four and stop here.
        QCOMPARE(fields.size(), 3);
        m_references.append({fields[0].toInt(), fields[1], fields[2]});
    }
    // With an empty list the loops and rows below would have nothing to compare and would pass. A
    // shortened list fails here instead.
    QVERIFY(m_references.size() >= 5);
    // The PNG ones: template, text, scale, corners, file.
    QFile pngList(kFolder + QStringLiteral("/png-buttons.txt"));
    QVERIFY2(pngList.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(pngList.fileName()));
    while (!pngList.atEnd()) {
        const QStringList fields = listFields(pngList.readLine());
        if (fields.isEmpty())
            continue;
        QCOMPARE(fields.size(), 5);
        // Only the exact word "transparent" sets the flag below, so a misspelt one would otherwise
        // be taken for opaque without notice.
        QVERIFY2(fields[3] == u"opaque" || fields[3] == u"transparent", qPrintable(fields[3]));
        // The file name is the last field here but the third member of the inner button: 3, GO, 4,
        // transparent, x.png becomes {{3, "GO", "x.png"}, 4, true}.
        m_pngReferences.append({{fields[0].toInt(), fields[1], fields[4]},
                                fields[2].toInt(),
                                fields[3] == u"transparent"});
    }
    QVERIFY(m_pngReferences.size() >= 2);
    // The buttons would be drawn in such a font where the references were not, so the whole run
    // stops here rather than reporting each button as changed.
    QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("LCARS")),
             "an \"LCARS\" is installed although FONTCONFIG_FILE names no fonts");
}

void ReferenceButtonsTest::composerDrawsTheReference_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    // as_const keeps the range loop from detaching the list, which a non-const QList may do when
    // it is iterated.
    for (const Reference &reference : std::as_const(m_references))
        QTest::newRow(qPrintable(reference.name))
            << reference.templateIndex << reference.text << reference.name;
}

// The editor's composer and bitmap encoder, as 出力 uses them.
void ReferenceButtonsTest::composerDrawsTheReference()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, text);
    QFETCH(QString, name);
    // Nothing is written to disk here: the composed image goes straight through the encoder, and
    // its bytes are compared with the file's.
    const QByteArray bmp = corvane::encodeImage(corvane::composeButtonImage(templateIndex, text),
                                                corvane::ImageFormat::Bmp);
    const QString differs = difference(bmp, name);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void ReferenceButtonsTest::rendererDrawsTheReferences_data()
{
    QTest::addColumn<Renderer>("renderer");
    QTest::newRow("batch list") << Renderer::Batch;
    QTest::newRow("one button a call") << Renderer::Single;
    // The machine's own fontconfig configuration, as a user's call reads it.
    QTest::newRow("one button a call, machine's fonts") << Renderer::SingleWithMachineFonts;
    // The embedded font only, whatever the configuration says.
    QTest::newRow("one button a call, built-in font") << Renderer::SingleWithBuiltinFont;
}

void ReferenceButtonsTest::rendererDrawsTheReferences()
{
    QFETCH(Renderer, renderer);
    // Each row gets an empty directory that is deleted with this object, so a file left by one way
    // of calling can't satisfy another.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A copy for the child process. Removing and inserting names here leaves the test's own
    // environment as it is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As a script runs it: no display and no platform chosen, so it starts on its own one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Fontconfig keeps its cache below this directory, so the run neither reads nor changes the
    // user's.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    if (renderer == Renderer::SingleWithMachineFonts ||
        renderer == Renderer::SingleWithBuiltinFont) {
        environment.remove(QStringLiteral("FONTCONFIG_FILE"));
        QProcess fcList;
        fcList.start(QStringLiteral("fc-list"),
                     {QStringLiteral("LCARS"), QStringLiteral("family")});
        QVERIFY2(fcList.waitForFinished(30000) && fcList.exitCode() == 0, "fc-list failed");
        if (!fcList.readAllStandardOutput().trimmed().isEmpty())
            QSKIP("this machine has an \"LCARS\", which the buttons are then drawn in");
    }
    // A check macro leaves its function with a plain return, which can't stand in a lambda that
    // returns a bool. So this one reports the failure as a warning and leaves the verdict to the
    // caller's QVERIFY.
    const auto render = [&](const QStringList &arguments) {
        const corvane::test::ProcessResult result = corvane::test::runProcess(
            QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments, environment, dir.path());
        if (result.status != 0)
            qWarning("corvane-button %s: status %d, %s", qPrintable(arguments.join(u' ')),
                     result.status, result.err.constData());
        return result.status == 0;
    };

    // One call writes every file, and the loop at the end of the function compares them. The other
    // ways compare after each call and return before that loop.
    if (renderer == Renderer::Batch) {
        QVERIFY(render({QStringLiteral("--batch"), kFolder + QStringLiteral("/buttons.txt"),
                        QStringLiteral("--output-dir"), dir.path()}));
    } else {
        for (const Reference &reference : std::as_const(m_references)) {
            QStringList arguments{
                QStringLiteral("--template"), QString::number(reference.templateIndex),
                QStringLiteral("--text"),     reference.text,
                QStringLiteral("--output"),   dir.filePath(reference.name)};
            // The rest of the arguments stays the same, so the two ways of calling with the
            // machine's configuration differ in this option alone.
            if (renderer == Renderer::SingleWithBuiltinFont)
                arguments << QStringLiteral("--builtin-font");
            QVERIFY(render(arguments));
            const QString differs =
                difference(readAll(dir.filePath(reference.name)), reference.name);
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
        return;
    }
    for (const Reference &reference : std::as_const(m_references)) {
        const QString differs = difference(readAll(dir.filePath(reference.name)), reference.name);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

void ReferenceButtonsTest::pngReferences_data()
{
    QTest::addColumn<int>("templateIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byRenderer");
    for (const PngReference &reference : std::as_const(m_pngReferences)) {
        // Each reference gives two rows, "x.png, composer" and "x.png, renderer". The suffix keeps
        // the row names apart and shows in a failure which side moved.
        for (const bool byRenderer : {false, true})
            QTest::newRow(
                qPrintable(reference.button.name + (byRenderer ? QStringLiteral(", renderer")
                                                               : QStringLiteral(", composer"))))
                << reference.button.templateIndex << reference.button.text << reference.scale
                << reference.transparent << reference.button.name << byRenderer;
    }
}

// The composer with the corners and the enlarging PNG encoder, as the renderer and the
// service use them, and the renderer's file.
void ReferenceButtonsTest::pngReferences()
{
    QFETCH(int, templateIndex);
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(bool, transparent);
    QFETCH(QString, name);
    QFETCH(bool, byRenderer);
    QByteArray png;
    if (byRenderer) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The built-in font is asked for in each of these calls, so the result doesn't depend on
        // the fonts of the machine.
        QStringList arguments{QStringLiteral("--builtin-font"),
                              QStringLiteral("--template"),
                              QString::number(templateIndex),
                              QStringLiteral("--text"),
                              text,
                              QStringLiteral("--scale"),
                              QString::number(scale),
                              QStringLiteral("--output"),
                              dir.filePath(QStringLiteral("b.png"))};
        if (transparent)
            arguments << QStringLiteral("--transparent");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const corvane::test::ProcessResult result = corvane::test::runProcess(
            QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments, environment, dir.path());
        QVERIFY2(result.status == 0, result.err.constData());
        // The bytes must be read inside this block, as the directory and the file in it are
        // deleted at its end.
        png = readAll(dir.filePath(QStringLiteral("b.png")));
    } else {
        // The button has to be composed into the box before image() and ink() are read from it
        // below.
        corvane::PictureBox box = corvane::makeButtonPictureBox();
        corvane::composeColouredButton(templateIndex, text, {}, box);
        const QImage image =
            transparent ? corvane::withTransparentCorners(box.image(), box.ink()) : box.image();
        // Enlarging comes last. The corners are made transparent at the button's own size and are
        // then scaled with the rest of the picture.
        png = corvane::encodeScaledImage(image, corvane::ImageFormat::Png, scale);
    }
    const QString differs = difference(png, name);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

QTEST_MAIN(ReferenceButtonsTest)
#include "tst_referencebuttons.moc"
