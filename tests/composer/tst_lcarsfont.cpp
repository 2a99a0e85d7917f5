// The button face when a font named "LCARS" is installed (lcarsfontconfig.h).
#include "buttonfont.h"
#include "composer.h"
#include "glyphextent.h"
#include "lcarsfontconfig.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using corvane::test::glyphExtent;
using corvane::test::writeLcarsFontConfig;

class LcarsFontTest : public QObject {
    Q_OBJECT
private slots:
    void installedLcarsIsUsedAsItIs();
    void textIsDrawnInItsOwnMetrics();
};

void LcarsFontTest::installedLcarsIsUsedAsItIs()
{
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("LCARS")));
    const ButtonFace &face = buttonFace();
    QVERIFY(face.isLcars);
    QCOMPARE(face.font.family(), QStringLiteral("LCARS"));
    // Not condensed, and the cell's top from the font's own ascent, not the typographic one.
    QVERIFY2(face.font.stretch() == QFont::AnyStretch || face.font.stretch() == QFont::Unstretched,
             qPrintable(QString::number(face.font.stretch())));
    QCOMPARE(qRound(face.cellAscent * 1000), 950);
    QVERIFY(!face.condenseToFit);
    QVERIFY(!makeButtonPictureBox().lastTextColumn());
}

void LcarsFontTest::textIsDrawnInItsOwnMetrics()
{
    const auto e = glyphExtent(composeButtonImage(0, QStringLiteral("ABCDE")), 0);
    // 950/1000 of 21 1/3 pixels puts the baseline below the image: the glyphs are cut at the
    // bottom, and at full width they run past the right end of the bar's straight part.
    QVERIFY2(e.left >= 27 && e.left <= 29, qPrintable(QString::number(e.left)));
    QVERIFY2(e.right > 64, qPrintable(QString::number(e.right)));
    QVERIFY2(e.top >= 7 && e.top <= 9, qPrintable(QString::number(e.top)));
    QCOMPARE(e.bottom, 22);

    // A wide text is not condensed either: it runs into the rounded end and off the image.
    QCOMPARE(glyphExtent(composeButtonImage(0, QStringLiteral("WWWWW")), 0).right, 68);
}

int main(int argc, char *argv[])
{
    // Fontconfig reads its configuration once, when the application first asks for fonts.
    QTemporaryDir dir;
    const QString config = dir.isValid() ? writeLcarsFontConfig(dir.path()) : QString();
    if (config.isEmpty()) {
        qCritical("cannot prepare the test's font configuration");
        return 1;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));

    QGuiApplication app(argc, argv);
    LcarsFontTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lcarsfont.moc"
