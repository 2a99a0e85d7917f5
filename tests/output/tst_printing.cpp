/*
 * Prints button images to PDF through QPrinter and reads the files back with the pdfcheck helpers,
 * then checks the failures reported when the output file cannot be created or CUPS cannot be
 * reached. Setup makes a temporary directory and redirects CUPS through the environment, which has
 * to happen before the first printer lookup. The service test goes on changing CUPS_SERVER and
 * LPDEST; these belong to the whole process, so its rows set both afresh.
 */
#include "composer.h"
#include "pdfcheck.h"
#include "printing.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using corvane::PrintFailure;
using corvane::PrintProblem;

// The page drawing on Qt's PDF file printer, and printing with no print service at all.
// Nothing here talks to a real print server: the process points CUPS at servers that do not
// answer.
class PrintingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageHoldsImageAtOrigin_data();
    void pageHoldsImageAtOrigin();
    void unusableDeviceFails();
    void unreachableServiceFails_data();
    void unreachableServiceFails();

private:
    QTemporaryDir m_work;
};

void PrintingTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    // Before the first printer lookup, so that even that one finds no server.
    qputenv("CUPS_SERVER", QFile::encodeName(m_work.filePath(QStringLiteral("no-cupsd.sock"))));
    // Either variable can name a default printer without asking a server, so the caller's own
    // setting must not leak into the tests.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    const QStringList missing = pdfcheck::missingTools();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("poppler-utils missing: ") + missing.join(u' ')));
}

void PrintingTest::pageHoldsImageAtOrigin_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QPageSize::PageSizeId>("pageSize");
    QTest::addColumn<QMarginsF>("marginsPt");
    QTest::addColumn<QSizeF>("pageSizePt");

    // A4 is 210 by 297 mm, or 595.28 by 841.89 points, which Qt rounds to 595 by 842.
    QTest::newRow("distinct pixels, A4, no margins")
        << pdfcheck::distinctPixelImage() << QPageSize::A4 << QMarginsF() << QSizeF(595, 842);
    // Margins run left, top, right, bottom: the image must start 18 points in and 36 down. Letter
    // is 8.5 by 11 inches, and at 72 points an inch that makes 612 by 792.
    QTest::newRow("distinct pixels, Letter, margins")
        << pdfcheck::distinctPixelImage() << QPageSize::Letter << QMarginsF(18, 36, 18, 36)
        << QSizeF(612, 792);
    QTest::newRow("button 11 ABCDE, A4, margins")
        << corvane::composeButtonImage(11, QStringLiteral("ABCDE")) << QPageSize::A4
        << QMarginsF(36, 18, 0, 0) << QSizeF(595, 842);
}

void PrintingTest::pageHoldsImageAtOrigin()
{
    QFETCH(QImage, image);
    QFETCH(QPageSize::PageSizeId, pageSize);
    QFETCH(QMarginsF, marginsPt);
    QFETCH(QSizeF, pageSizePt);

    // The row's tag becomes the file name, which keeps the rows' PDFs apart; a tag must therefore
    // hold no slash.
    const QString pdf = m_work.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    {
        // The printer lives in its own block, so it is destroyed and done with its file before the
        // PDF is inspected.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(pageSize));
        printer.setPageMargins(marginsPt, QPageLayout::Point);
        const std::optional<PrintFailure> failure = corvane::paintImagePage(printer, image);
        QVERIFY2(!failure, failure ? qPrintable(failure->name) : "");
    }

    const pdfcheck::Report report = pdfcheck::inspect(pdf);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(report.pages, 1);
    QCOMPARE(report.pageSize, pageSizePt);
    QCOMPARE(report.images.size(), 1);
    const pdfcheck::EmbeddedImage &embedded = report.images.first();
    QCOMPARE(QSize(embedded.width, embedded.height), QSize(69, 23));
    // At 96 pixels an inch one pixel covers 0.75 points, so the image takes up 51.75 by 17.25
    // points on the page, whatever the printer's own resolution.
    QCOMPARE(QSize(embedded.xPpi, embedded.yPpi), QSize(96, 96));
    QVERIFY2(!embedded.interpolated, "the image asks viewers to smooth it");
    QCOMPARE_NE(embedded.encoding, QStringLiteral("jpeg"));

    const QString pixels =
        pdfcheck::compareImages(pdfcheck::extractImage(pdf, m_work.path()), image);
    QVERIFY2(pixels.isEmpty(), qPrintable(pixels));
    // The left and top margins are the expected origin, in points; the right and bottom ones play
    // no part.
    const QString placement = pdfcheck::comparePlacement(
        pdf, m_work.path(), image, QPointF(marginsPt.left(), marginsPt.top()));
    QVERIFY2(placement.isEmpty(), qPrintable(placement));
}

void PrintingTest::unusableDeviceFails()
{
    // Nothing creates this folder, so the printer cannot open its output file.
    const QString pdf = m_work.filePath(QStringLiteral("missing-folder/page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const std::optional<PrintFailure> failure =
        corvane::paintImagePage(printer, pdfcheck::distinctPixelImage());
    // QVERIFY leaves the function on failure, so the lines below may dereference the optional.
    QVERIFY(failure);
    QCOMPARE(int(failure->problem), int(PrintProblem::DeviceUnavailable));
    QCOMPARE(failure->name, QDir::toNativeSeparators(pdf));
    QVERIFY(!QFile::exists(pdf));
}

namespace {

// A local TCP port that nothing listens on: one the system just handed out and took back.
int closedPort()
{
    // Port 0 in the zeroed address lets the system choose, and getsockname then tells which port
    // it chose. The socket is bound but not put into listening. A failure at any step leaves 0,
    // which the test turns away by its ":0" ending.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

} // namespace

void PrintingTest::unreachableServiceFails_data()
{
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("defaultPrinter"); // LPDEST, which needs no server to read

    const QByteArray socketPath = QFile::encodeName(m_work.filePath(QStringLiteral("gone.sock")));
    const QByteArray port = "127.0.0.1:" + QByteArray::number(closedPort());
    QTest::newRow("socket that does not exist") << socketPath << QByteArray();
    QTest::newRow("closed port") << port << QByteArray();
    // LPDEST supplies a printer name here, yet the failure must still be the unreachable service.
    QTest::newRow("closed port, default named") << port << QByteArray("PDF");
}

void PrintingTest::unreachableServiceFails()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, defaultPrinter);
    QVERIFY(!server.endsWith(":0"));
    qputenv("CUPS_SERVER", server);
    if (defaultPrinter.isEmpty())
        qunsetenv("LPDEST");
    else
        qputenv("LPDEST", defaultPrinter);
    // libcups keeps the server it found first, and its connection to it.
    cupsSetServer(nullptr);
    // Would print for real if no server had been there after all; stop rather than do that.
    QVERIFY2(QPrinterInfo::availablePrinterNames().isEmpty(), "a print server answered");

    const QImage image = corvane::composeButtonImage(11, QStringLiteral("ABCDE"));
    // copy() takes separate pixel data, to compare with after the calls.
    const QImage before = image.copy();
    // Every call finds out again.
    for (int call = 0; call < 2; ++call) {
        const std::optional<PrintFailure> failure = corvane::printImage(image);
        QVERIFY(failure);
        QCOMPARE(int(failure->problem), int(PrintProblem::ServiceUnreachable));
    }
    QCOMPARE(image, before);
    qunsetenv("LPDEST");
}

QTEST_MAIN(PrintingTest)
#include "tst_printing.moc"
