#pragma once

#include "printfailure.h"

#include <QImage>

namespace corvane {

// What the printing module exports and the editor looks up: printImage() of printing.h under a
// C name, so that the lookup needs no mangled name. True when printed; else `failure` (when
// given) tells why. A plain bool crosses the C boundary; the reason goes by pointer.
using PrintImageFunction = bool (*)(const QImage &image, PrintFailure *failure);
inline constexpr char kPrintImageEntry[] = "corvane_print_image";

} // namespace corvane
