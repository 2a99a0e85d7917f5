#include "printing.h"

#include "printservice.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace corvane {

namespace {

// The button's natural size follows a 96 dpi screen: 15 twips a pixel, 1035 x 345 twips.
constexpr qreal kScreenDpi = 96;

// A PDF file printer has no queue name; its file stands for the device.
QString deviceName(const QPrinter &printer)
{
    if (!printer.printerName().isEmpty())
        return printer.printerName();
    return QDir::toNativeSeparators(printer.outputFileName());
}

} // namespace

std::optional<PrintFailure> printImage(const QImage &image)
{
    if (std::optional<PrintFailure> fault = defaultPrinterFault())
        return fault;
    // Without a default queue QPrinter would quietly pick the first one, or a PDF file
    // engine with no file; neither is the default printer.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return PrintFailure{PrintProblem::NoDefaultPrinter};

    QPrinter printer(info, QPrinter::HighResolution);
    // The name the print queue shows, and the file name cups-pdf gives the page.
    printer.setDocName(QGuiApplication::applicationDisplayName());
    // Qt starts from A4 with margins of its own; the queue's paper and its unprintable
    // margins put the origin where the printer's printable area begins.
    printer.setPageSize(info.defaultPageSize());
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
    if (std::optional<PrintFailure> failure = paintImagePage(printer, image))
        return failure;
    return jobFault(info.printerName());
}

std::optional<PrintFailure> paintImagePage(QPrinter &printer, const QImage &image)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString name = deviceName(printer);
        if (name.isEmpty())
            return PrintFailure{PrintProblem::NoDefaultPrinter};
        return PrintFailure{PrintProblem::DeviceUnavailable, name};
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
        return PrintFailure{PrintProblem::ServiceError, deviceName(printer)};
    return std::nullopt;
}

} // namespace corvane
