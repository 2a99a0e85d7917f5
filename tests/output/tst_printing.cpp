#include "composer.h"
#include "pdfcheck.h"
#include "printing.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>

// The page drawing on Qt's PDF file printer, and printing with no print service at all.
// Nothing here talks to a real print server: the process points CUPS at a dead socket.
class TestPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageHoldsImageAtOrigin_data();
    void pageHoldsImageAtOrigin();
    void unusableDeviceFails();
    void noPrinterFails();

private:
    QTemporaryDir work;
};

void TestPrinting::initTestCase()
{
    QVERIFY(work.isValid());
    // Before the first printer lookup: libcups reads the server once and keeps it.
    qputenv("CUPS_SERVER", QFile::encodeName(work.filePath(QStringLiteral("no-cupsd.sock"))));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    const QStringList missing = pdfcheck::missingTools();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("poppler-utils missing: ") + missing.join(u' ')));
}

void TestPrinting::pageHoldsImageAtOrigin_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QPageSize::PageSizeId>("pageSize");
    QTest::addColumn<QMarginsF>("marginsPt");
    QTest::addColumn<QSizeF>("pageSizePt");

    QTest::newRow("distinct pixels, A4, no margins")
        << pdfcheck::distinctPixelImage() << QPageSize::A4 << QMarginsF() << QSizeF(595, 842);
    QTest::newRow("distinct pixels, Letter, margins")
        << pdfcheck::distinctPixelImage() << QPageSize::Letter << QMarginsF(18, 36, 18, 36)
        << QSizeF(612, 792);
    QTest::newRow("button 11 ABCDE, A4, margins")
        << corvane::composeButtonImage(11, QStringLiteral("ABCDE")) << QPageSize::A4
        << QMarginsF(36, 18, 0, 0) << QSizeF(595, 842);
}

void TestPrinting::pageHoldsImageAtOrigin()
{
    QFETCH(QImage, image);
    QFETCH(QPageSize::PageSizeId, pageSize);
    QFETCH(QMarginsF, marginsPt);
    QFETCH(QSizeF, pageSizePt);

    const QString pdf = work.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    QString reason;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(pageSize));
        printer.setPageMargins(marginsPt, QPageLayout::Point);
        QVERIFY2(corvane::paintImagePage(printer, image, &reason), qPrintable(reason));
    }

    const pdfcheck::Report report = pdfcheck::inspect(pdf);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(report.pages, 1);
    QCOMPARE(report.pageSize, pageSizePt);
    QCOMPARE(report.images.size(), 1);
    const pdfcheck::EmbeddedImage &embedded = report.images.first();
    QCOMPARE(QSize(embedded.width, embedded.height), QSize(69, 23));
    QCOMPARE(QSize(embedded.xPpi, embedded.yPpi), QSize(96, 96));
    QVERIFY2(!embedded.interpolated, "the image asks viewers to smooth it");
    QCOMPARE_NE(embedded.encoding, QStringLiteral("jpeg"));

    const QString pixels = pdfcheck::compareImages(pdfcheck::extractImage(pdf, work.path()), image);
    QVERIFY2(pixels.isEmpty(), qPrintable(pixels));
    const QString placement = pdfcheck::comparePlacement(
        pdf, work.path(), image, QPointF(marginsPt.left(), marginsPt.top()));
    QVERIFY2(placement.isEmpty(), qPrintable(placement));
}

void TestPrinting::unusableDeviceFails()
{
    const QString pdf = work.filePath(QStringLiteral("missing-folder/page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString reason;
    QVERIFY(!corvane::paintImagePage(printer, pdfcheck::distinctPixelImage(), &reason));
    QCOMPARE(reason,
             QStringLiteral("プリンタ「%1」を使用できません。").arg(QDir::toNativeSeparators(pdf)));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrinting::noPrinterFails()
{
    // Would print for real if the dead socket had not taken; stop rather than do that.
    QVERIFY2(QPrinterInfo::availablePrinterNames().isEmpty(), "a print server answered");

    const QImage image = corvane::composeButtonImage(11, QStringLiteral("ABCDE"));
    const QImage before = image.copy();
    QString reason;
    QVERIFY(!corvane::printImage(image, &reason));
    QCOMPARE(reason, QStringLiteral("プリンタが設定されていません。"));
    QVERIFY(!corvane::printImage(image, nullptr));
    QCOMPARE(image, before);
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
