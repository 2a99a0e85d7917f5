#include "requestlog.h"

#include <QList>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace corvane::server {

namespace {

// Returns a view of a literal, not of the request's bytes. The comparison is case-sensitive, so
// "get" is logged as "other".
QByteArrayView knownMethod(QByteArrayView method)
{
    static constexpr std::array<const char *, 9> kMethods{
        "GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "CONNECT"};
    for (const char *known : kMethods) {
        if (method == known)
            return known;
    }
    return "other";
}

} // namespace

QByteArray escapedForLog(QByteArrayView bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray text;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
            text.append(c);
        } else {
            // JSON has no \x; \u00NN says the same there.
            text.append("\\u00");
            text.append(kHex[u >> 4]);
            text.append(kHex[u & 15]);
        }
    }
    return text;
}

QByteArray RequestLog::line(const LogEntry &entry) const
{
    const QByteArrayView method = knownMethod(entry.method);
    const QLatin1StringView path = routeLabel(entry.route);
    const bool sent = entry.status != kNotSent;
    // Built in one array: a line is made for every request.
    QByteArray text;
    text.reserve(96 + (m_withTargets ? entry.target.size() : 0));
    if (m_format == LogFormat::Json) {
        text.append("{\"method\":\"").append(method).append("\",\"path\":\"");
        text.append(path.data(), path.size()).append("\",\"status\":");
        if (sent)
            text.append(QByteArray::number(entry.status));
        else
            text.append("null");
        text.append(",\"bytes\":").append(QByteArray::number(qint64(entry.bytes)));
        text.append(",\"us\":").append(QByteArray::number(qint64(entry.microseconds)));
        if (m_withTargets)
            text.append(",\"target\":\"").append(escapedForLog(entry.target)).append('"');
        text.append("}\n");
    } else {
        text.append(method).append(' ').append(path.data(), path.size()).append(' ');
        if (sent)
            text.append(QByteArray::number(entry.status));
        else
            text.append('-');
        text.append(' ').append(QByteArray::number(qint64(entry.bytes))).append(" bytes ");
        text.append(QByteArray::number(qint64(entry.microseconds))).append(" us");
        if (m_withTargets)
            text.append(" \"").append(escapedForLog(entry.target)).append('"');
        text.append('\n');
    }
    return text;
}

struct RequestLog::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    QList<QByteArray> lines;
    std::size_t queuedBytes = 0;  // in `lines`
    std::size_t pendingBytes = 0; // in `lines` and in the writer's hands
    bool writeNow = false;        // a server's line or a flush waits: no batching
    bool closing = false;
};

namespace {

// Every byte of `text` to standard error, however many calls it takes; a closed or broken
// standard error loses the rest.
void writeWhole(const QByteArray &text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written =
            ::write(STDERR_FILENO, text.constData() + done, std::size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

// Under load the lines go out in batches, so that the writer wakes and calls write() once for
// many requests rather than once for each; a line waits at most kBatchDelay.
constexpr std::size_t kBatchBytes = 32 * 1024;
constexpr auto kBatchDelay = std::chrono::milliseconds(100);

void writeLines(std::shared_ptr<RequestLog::Queue> queue)
{
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return !queue->lines.isEmpty() || queue->closing; });
        if (queue->lines.isEmpty())
            return;
        queue->changed.wait_for(lock, kBatchDelay, [&] {
            return queue->queuedBytes >= kBatchBytes || queue->writeNow || queue->closing;
        });
        const QList<QByteArray> lines = std::exchange(queue->lines, {});
        queue->queuedBytes = 0;
        queue->writeNow = false;
        lock.unlock();
        QByteArray text;
        for (const QByteArray &line : lines)
            text += line;
        writeWhole(text);
        lock.lock();
        queue->pendingBytes -= std::size_t(text.size());
        queue->changed.notify_all();
    }
}

} // namespace

RequestLog::RequestLog(LogFormat format, bool withTargets, Metrics &metrics)
    : m_format(format), m_withTargets(withTargets), m_metrics(metrics),
      m_queue(std::make_shared<Queue>())
{
    std::thread(writeLines, m_queue).detach();
}

RequestLog::~RequestLog()
{
    // The writer ends once the queue is written; stuck on a reader that reads no more, it
    // keeps only the queue alive, not the log.
    const std::lock_guard lock(m_queue->mutex);
    m_queue->closing = true;
    m_queue->changed.notify_all();
}

void RequestLog::enqueue(QByteArray text, bool now) const
{
    const std::lock_guard lock(m_queue->mutex);
    if (m_queue->pendingBytes + std::size_t(text.size()) > kMaxPendingBytes) {
        m_metrics.logLineDropped();
        return;
    }
    const bool wasEmpty = m_queue->lines.isEmpty();
    const bool batchFull = m_queue->queuedBytes < kBatchBytes &&
                           m_queue->queuedBytes + std::size_t(text.size()) >= kBatchBytes;
    m_queue->pendingBytes += std::size_t(text.size());
    m_queue->queuedBytes += std::size_t(text.size());
    m_queue->lines.append(std::move(text));
    m_queue->writeNow = m_queue->writeNow || now;
    // The writer waits for a first line, then for a full batch or a line to go now; between
    // those nothing wakes it.
    if (wasEmpty || batchFull || now)
        m_queue->changed.notify_all();
}

void RequestLog::write(const LogEntry &entry) const
{
    enqueue(line(entry), false);
}

void RequestLog::message(const QByteArray &text) const
{
    // What the server says of itself (listening, stopping) is read as it happens.
    enqueue(text, true);
}

void RequestLog::flush(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_queue->mutex);
    if (!m_queue->lines.isEmpty()) {
        m_queue->writeNow = true;
        m_queue->changed.notify_all();
    }
    m_queue->changed.wait_for(lock, timeout, [&] { return m_queue->pendingBytes == 0; });
}

} // namespace corvane::server
