#pragma once

#include <QImage>
#include <QString>

class QPrinter;

namespace corvane {

// Prints `image` on the system's default printer, no dialog: one document of one page, the
// image's top-left at the printable area's origin, at its natural size at 96 dpi (1035 x 345
// twips for the button), pixels repeated, not smoothed. The queue lists the document under
// the application's display name. On failure (no default printer, a stopped one, an error
// from the printing service) returns false and, when asked, a one-sentence Japanese reason
// for the caller to show under its own "could not print" line. A job that the print service
// refuses (a queue that rejects jobs, a user it does not let print) is such an error.
bool printImage(const QImage &image, QString *errorMessage);

// The page drawing alone, for any printer already set up (also a PDF file printer).
bool paintImagePage(QPrinter &printer, const QImage &image, QString *errorMessage);

} // namespace corvane
