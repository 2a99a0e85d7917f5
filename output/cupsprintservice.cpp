#include "printservice.h"

#include <QByteArray>

#include <cups/cups.h>

namespace corvane {

namespace {

// How long a print server may take to accept a connection before it counts as unreachable.
constexpr int kConnectTimeoutMs = 5000;

const QString kServiceUnreachable = QStringLiteral("印刷サービスに接続できません。");

QString refusesJobs(const QString &printerName)
{
    return QStringLiteral("プリンタ「%1」は印刷ジョブを受け付けていません。").arg(printerName);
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
    return noDefaultPrinterReason();
}

} // namespace

QString defaultPrinterFault()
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

QString jobFault(const QString &printerName)
{
    // Qt hands the finished page to CUPS as the last step of the painting's end and drops
    // the answer; CUPS keeps it for this thread. The queue may have changed since the check.
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return kServiceUnreachable;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return refusesJobs(printerName);
    default:
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
            return serviceErrorReason(QString::fromUtf8(cupsLastErrorString()));
        return {};
    }
}

} // namespace corvane
