#pragma once

#include "routes.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <cstdint>

namespace corvane::server {

// A request's status when no answer went out to its client whole (the client went away, or
// the library could not send what was queued).
inline constexpr int kNotSent = 0;

// Counters the server's threads update without a lock, shown in Prometheus' text format.
class Metrics {
public:
    void countRequest(Route route, int status);
    void countRender(std::int64_t microseconds);
    void connectionOpened() { m_openConnections.fetch_add(1, std::memory_order_relaxed); }
    void connectionClosed() { m_openConnections.fetch_sub(1, std::memory_order_relaxed); }
    void connectionRefused() { m_refusedConnections.fetch_add(1, std::memory_order_relaxed); }
    void logLineDropped() { m_droppedLogLines.fetch_add(1, std::memory_order_relaxed); }

    std::int64_t openConnections() const
    {
        return m_openConnections.load(std::memory_order_relaxed);
    }

    // Every counter, with the cache's size beside them.
    QByteArray text(std::int64_t cacheBytes, std::int64_t cacheEntries) const;

    // The statuses counted one by one; then any other ("other"), then kNotSent ("none").
    static constexpr std::array<int, 11> kStatuses{200, 304, 400, 404, 405, 413,
                                                   414, 431, 500, 503, 505};
    static constexpr std::size_t kColumns = kStatuses.size() + 2;
    // Upper bounds of the render time histogram's buckets, in microseconds.
    static constexpr std::array<std::int64_t, 10> kRenderBuckets{50,   100,  250,   500,   1000,
                                                                 2500, 5000, 10000, 25000, 100000};

private:
    using Counter = std::atomic<std::uint64_t>;
    std::array<std::array<Counter, kColumns>, kRouteCount> m_requests{};
    std::array<Counter, kRenderBuckets.size() + 1> m_renderBuckets{}; // the last one is +Inf
    Counter m_renderMicroseconds{0};
    Counter m_renders{0};
    std::atomic<std::int64_t> m_openConnections{0};
    Counter m_refusedConnections{0};
    Counter m_droppedLogLines{0};
};

} // namespace corvane::server
