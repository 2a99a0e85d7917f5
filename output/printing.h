#pragma once

#include "printfailure.h"

#include <QImage>

#include <optional>

class QPrinter;

namespace corvane {

// Prints `image` on the system's default printer, no dialog: one document of one page, the
// image's top-left at the printable area's origin, at its natural size at 96 dpi (1035 x 345
// twips for the button), pixels repeated, not smoothed. The queue lists the document under
// the application's display name. Nothing when printed, or why not, telling apart a printing
// service that cannot be reached, no default printer (or a default that names no queue), a
// queue that is stopped or refuses jobs, and any other error from the service, such as a
// user it does not let print.
std::optional<PrintFailure> printImage(const QImage &image);

// The page drawing alone, for any printer already set up (also a PDF file printer).
std::optional<PrintFailure> paintImagePage(QPrinter &printer, const QImage &image);

} // namespace corvane
