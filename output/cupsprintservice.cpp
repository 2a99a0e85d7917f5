#include "printservice.h"

#include <QByteArray>

#include <cups/cups.h>

namespace corvane {

namespace {

// How long a print server may take to accept a connection before it counts as unreachable.
constexpr int kConnectTimeoutMs = 5000;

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
PrintFailure missingDefault()
{
    if (!serviceReachable())
        return PrintFailure(PrintProblem::ServiceUnreachable);
    if (const char *named = cupsGetDefault2(CUPS_HTTP_DEFAULT)) {
        if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, named, nullptr))
            cupsFreeDests(1, dest);
        else
            return PrintFailure(PrintProblem::DefaultPrinterMissing, QString::fromLocal8Bit(named));
    }
    return PrintFailure(PrintProblem::NoDefaultPrinter);
}

} // namespace

std::optional<PrintFailure> defaultPrinterFault()
{
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return missingDefault();
    const QString name = QString::fromLocal8Bit(dest->name);
    const auto option = [dest](const char *key) {
        return QByteArray(cupsGetOption(key, dest->num_options, dest->options));
    };
    const bool accepting = option("printer-is-accepting-jobs") != "false";
    const bool stopped = option("printer-state").toInt() == IPP_PSTATE_STOPPED;
    cupsFreeDests(1, dest);
    if (!accepting)
        return PrintFailure{PrintProblem::NotAcceptingJobs, name};
    if (stopped)
        return PrintFailure{PrintProblem::Stopped, name};
    return std::nullopt;
}

std::optional<PrintFailure> jobFault(const QString &printerName)
{
    // Qt hands the finished page to CUPS as the last step of the painting's end and drops
    // the answer; CUPS keeps it for this thread. The queue may have changed since the check.
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return PrintFailure{PrintProblem::ServiceUnreachable};
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return PrintFailure{PrintProblem::NotAcceptingJobs, printerName};
    default:
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
            return PrintFailure{PrintProblem::ServiceError, printerName,
                                QString::fromUtf8(cupsLastErrorString())};
        return std::nullopt;
    }
}

} // namespace corvane
