#pragma once

#include <QImage>
#include <QString>

namespace corvane {

// What the printing module exports and the editor looks up: printImage() of printing.h under a
// C name, so that the lookup needs no mangled name.
using PrintImageFunction = bool (*)(const QImage &image, QString *errorMessage);
inline constexpr char kPrintImageEntry[] = "corvane_print_image";

} // namespace corvane
