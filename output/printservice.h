#pragma once

#include <QString>

namespace corvane {

// What the platform's print service tells that Qt does not. On Linux that is libcups: Qt
// reports an unreachable service and a missing default alike as no printer, would leave a
// job on a stopped queue without a word, and drops what CUPS answers to the job. Windows'
// spooler reports all of this through the calls Qt makes, so there both are empty.

// Before a job: why the default printer cannot print now, or empty when it can.
QString defaultPrinterFault();

// After Qt has handed the page to `printerName`: why the service refused it, or empty.
QString jobFault(const QString &printerName);

// Reasons worded once for the printing code and the service parts.
QString noDefaultPrinterReason();
QString serviceErrorReason(const QString &detail);

} // namespace corvane
