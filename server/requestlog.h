#pragma once

#include "metrics.h"
#include "routes.h"
#include "serveroptions.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <cstdint>
#include <memory>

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
//
// A thread of its own writes the lines, in batches under load (a line waits at most a tenth
// of a second; flush() and the server's own lines write at once): a reader of standard error
// that stops reading never holds up a request. Lines that find more than kMaxPendingBytes waiting
// are dropped, and counted in the metrics.
class RequestLog {
public:
    static constexpr std::size_t kMaxPendingBytes = 1 << 20;

    RequestLog(LogFormat format, bool withTargets, Metrics &metrics);
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    QByteArray line(const LogEntry &entry) const;
    void write(const LogEntry &entry) const;
    // A line of the server's own (listening, stopping), in the same order as the requests'.
    void message(const QByteArray &text) const;
    // Waits until every line taken is written, or `timeout` has passed.
    void flush(std::chrono::milliseconds timeout) const;

    struct Queue; // shared with the writing thread, which may outlive the log when stuck

private:
    // `now`: written without waiting for a batch.
    void enqueue(QByteArray text, bool now) const;

    LogFormat m_format;
    bool m_withTargets;
    Metrics &m_metrics;
    std::shared_ptr<Queue> m_queue;
};

// `bytes` with everything but printable ASCII (and '"', '\\') written \xNN, safe in a log
// line and inside a JSON string.
QByteArray escapedForLog(QByteArrayView bytes);

} // namespace corvane::server
