#include "printing.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace corvane {

namespace {

// The button's natural size follows a 96 dpi screen: 15 twips a pixel, 1035 x 345 twips.
constexpr qreal kScreenDpi = 96;
// How long a print server may take to accept a connection before it counts as unreachable.
constexpr int kConnectTimeoutMs = 5000;

const QString kServiceUnreachable = QStringLiteral("印刷サービスに接続できません。");
const QString kNoDefault = QStringLiteral("既定のプリンタが設定されていません。");

bool fail(const QString &reason, QString *errorMessage)
{
    if (errorMessage)
        *errorMessage = reason;
    return false;
}

QString unavailable(const QString &printerName)
{
    return QStringLiteral("プリンタ「%1」を使用できません。").arg(printerName);
}

QString refusesJobs(const QString &printerName)
{
    return QStringLiteral("プリンタ「%1」は印刷ジョブを受け付けていません。").arg(printerName);
}

QString serviceError(const QString &detail)
{
    const QString sentence = QStringLiteral("印刷サービスがエラーを報告しました。");
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("（%1）").arg(detail);
}

// A PDF file printer has no queue name; its file stands for the device.
QString deviceName(const QPrinter &printer)
{
    if (!printer.printerName().isEmpty())
        return printer.printerName();
    return QDir::toNativeSeparators(printer.outputFileName());
}

bool serviceReachable()
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

// Why there is no default queue to print on: no server to ask, a default that names a
// queue the server does not have, or no default at all.
QString missingDefaultReason()
{
    if (!serviceReachable())
        return kServiceUnreachable;
    if (const char *named = cupsGetDefault2(CUPS_HTTP_DEFAULT)) {
        const QString name = QString::fromLocal8Bit(named);
        if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, named, nullptr))
            cupsFreeDests(1, dest);
        else
            return QStringLiteral("既定のプリンタ「%1」が見つかりません。").arg(name);
    }
    return kNoDefault;
}

// What keeps the default queue from printing now, or nothing when it is ready. Qt reports
// an unreachable service and a missing default alike as no printer, and would leave a job
// on a stopped queue without a word; libcups tells these apart.
QString defaultQueueFault()
{
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return missingDefaultReason();
    const QString name = QString::fromLocal8Bit(dest->name);
    const auto option = [dest](const char *key) {
        return QByteArray(cupsGetOption(key, dest->num_options, dest->options));
    };
    const bool accepting = option("printer-is-accepting-jobs") != "false";
    const bool stopped = option("printer-state").toInt() == IPP_PSTATE_STOPPED;
    cupsFreeDests(1, dest);
    if (!accepting)
        return refusesJobs(name);
    if (stopped)
        return QStringLiteral("プリンタ「%1」は停止しています。").arg(name);
    return {};
}

} // namespace

bool printImage(const QImage &image, QString *errorMessage)
{
    const QString fault = defaultQueueFault();
    if (!fault.isEmpty())
        return fail(fault, errorMessage);
    // Without a default queue QPrinter would quietly pick the first one, or a PDF file
    // engine with no file; neither is the default printer.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return fail(kNoDefault, errorMessage);

    QPrinter printer(info, QPrinter::HighResolution);
    // The name the print queue shows, and the file name cups-pdf gives the page.
    printer.setDocName(QGuiApplication::applicationDisplayName());
    // Qt starts from A4 with margins of its own; the queue's paper and its unprintable
    // margins put the origin where the printer's printable area begins.
    printer.setPageSize(info.defaultPageSize());
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
    if (!paintImagePage(printer, image, errorMessage))
        return false;
    // Qt hands the finished page to CUPS as the last step of the painting's end and drops
    // the answer; CUPS keeps it for this thread. The queue may have changed since the check.
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return fail(kServiceUnreachable, errorMessage);
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return fail(refusesJobs(info.printerName()), errorMessage);
    default:
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
            return fail(serviceError(QString::fromUtf8(cupsLastErrorString())), errorMessage);
        return true;
    }
}

bool paintImagePage(QPrinter &printer, const QImage &image, QString *errorMessage)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString name = deviceName(printer);
        return fail(name.isEmpty() ? kNoDefault : unavailable(name), errorMessage);
    }
    // Each pixel becomes a block of printer dots; smoothing would blur the button's edges,
    // and a lossy encoding would change its colours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    const QRectF target(0, 0, image.width() * printer.logicalDpiX() / kScreenDpi,
                        image.height() * printer.logicalDpiY() / kScreenDpi);
    painter.drawImage(target, image, QRectF(image.rect()));
    if (!painter.end() || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted)
        return fail(serviceError({}), errorMessage);
    return true;
}

} // namespace corvane
