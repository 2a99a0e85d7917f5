#pragma once

#include "metrics.h"
#include "routes.h"
#include "serveroptions.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace corvane::server {

// One answered request, as the log tells it.
struct LogEntry {
    QByteArrayView method;
    Route route = Route::Unknown;
    int status = kNotSent; // written "-" (null in JSON) when no answer went out whole
    std::int64_t bytes = 0;
    std::int64_t microseconds = 0;
    QByteArrayView target; // told only with --log-targets
};

// The per-request log on standard error, one line per request written whole at once, so
// that threads never interleave within a line. It holds nothing a client wrote: the method
// is one of HTTP's own or "other", the path the route's, unless the targets are asked for.
class RequestLog {
public:
    RequestLog(LogFormat format, bool withTargets) : m_format(format), m_withTargets(withTargets) {}

    QByteArray line(const LogEntry &entry) const;
    void write(const LogEntry &entry) const;

private:
    LogFormat m_format;
    bool m_withTargets;
};

// `bytes` with everything but printable ASCII (and '"', '\\') written \xNN, safe in a log
// line and inside a JSON string.
QByteArray escapedForLog(QByteArrayView bytes);

} // namespace corvane::server
