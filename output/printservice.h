#pragma once

#include "printfailure.h"

#include <QString>

#include <optional>

namespace corvane {

// What the platform's print service tells that Qt does not. On Linux that is libcups: Qt
// reports an unreachable service and a missing default alike as no printer, would leave a
// job on a stopped queue without a word, and drops what CUPS answers to the job. Windows'
// spooler reports all of this through the calls Qt makes, so there both find nothing.

// Before a job: why the default printer cannot print now, or nothing when it can.
std::optional<PrintFailure> defaultPrinterFault();

// After Qt has handed the page to `printerName`: why the service refused it, or nothing.
std::optional<PrintFailure> jobFault(const QString &printerName);

} // namespace corvane
