/*
 * Sorts requests into a route and status column and renders into a time bucket, then writes the
 * totals out as one text page. Counting and reading meet only in relaxed atomics, so threads may
 * count while text() runs. Each number is loaded by itself, so a page is no snapshot: related
 * figures can differ by what was counted in between. statusLabel() must name the columns in the
 * layout that countRequest() fills.
 */
#include "metrics.h"

namespace corvane::server {

namespace {

QByteArray seconds(std::int64_t microseconds)
{
    // Twelve significant digits keep whole microseconds up to a million seconds; 2500 gives 0.0025
    // and 50 gives 5e-05.
    return QByteArray::number(double(microseconds) / 1e6, 'g', 12);
}

QByteArray statusLabel(std::size_t column)
{
    if (column < Metrics::kStatuses.size())
        return QByteArray::number(Metrics::kStatuses[column]);
    // Columns 0 to 10 belong to the listed statuses, 11 is "other" and 12 is "none".
    return column == Metrics::kColumns - 1 ? "none" : "other";
}

} // namespace

void Metrics::countRequest(Route route, int status)
{
    // The fallback is set first and replaced on a match: 404 ends in column 3, 302 stays in 11,
    // and kNotSent, which the list does not hold, in 12.
    std::size_t column = status == kNotSent ? kColumns - 1 : kColumns - 2;
    for (std::size_t i = 0; i < kStatuses.size(); ++i) {
        if (kStatuses[i] == status)
            column = i;
    }
    m_requests[std::size_t(route)][column].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::countRender(std::int64_t microseconds)
{
    std::size_t bucket = 0;
    // Bounds are inclusive, as the le label requires: 50 falls in bucket 0, 51 in bucket 1, and
    // anything over 100000 in the extra last one.
    while (bucket < kRenderBuckets.size() && microseconds > kRenderBuckets[bucket])
        ++bucket;
    m_renderBuckets[bucket].fetch_add(1, std::memory_order_relaxed);
    m_renderMicroseconds.fetch_add(std::uint64_t(microseconds), std::memory_order_relaxed);
    m_renders.fetch_add(1, std::memory_order_relaxed);
}

QByteArray Metrics::text(std::int64_t cacheBytes, std::int64_t cacheEntries) const
{
    QByteArray out;
    out += "# HELP corvane_http_requests_total Requests, by route and the status sent (\"none\" "
           "when no answer went out whole).\n"
           "# TYPE corvane_http_requests_total counter\n";
    for (int route = 0; route < kRouteCount; ++route) {
        const QLatin1StringView label = routeLabel(Route(route));
        for (std::size_t column = 0; column < kColumns; ++column) {
            const std::uint64_t count = m_requests[route][column].load(std::memory_order_relaxed);
            // A pair never counted gets no line, so a series appears with its first request.
            if (count == 0)
                continue;
            out += "corvane_http_requests_total{route=\"" + QByteArray(label.data(), label.size()) +
                   "\",status=\"" + statusLabel(column) + "\"} " + QByteArray::number(count) + '\n';
        }
    }
    out += "# HELP corvane_render_seconds Time to draw and encode one button.\n"
           "# TYPE corvane_render_seconds histogram\n";
    // A render is counted in a single bucket, but the format wants each bound to include the
    // smaller ones: renders of 40, 80 and 80 microseconds give 1, then 3 on every later line.
    std::uint64_t cumulative = 0;
    for (std::size_t bucket = 0; bucket <= kRenderBuckets.size(); ++bucket) {
        cumulative += m_renderBuckets[bucket].load(std::memory_order_relaxed);
        const QByteArray bound =
            bucket < kRenderBuckets.size() ? seconds(kRenderBuckets[bucket]) : "+Inf";
        out += "corvane_render_seconds_bucket{le=\"" + bound + "\"} " +
               QByteArray::number(cumulative) + '\n';
    }
    out += "corvane_render_seconds_sum " +
           seconds(std::int64_t(m_renderMicroseconds.load(std::memory_order_relaxed))) + '\n';
    out += "corvane_render_seconds_count " +
           QByteArray::number(m_renders.load(std::memory_order_relaxed)) + '\n';
    out += "# HELP corvane_open_connections Connections open now.\n"
           "# TYPE corvane_open_connections gauge\n"
           "corvane_open_connections " +
           QByteArray::number(qint64(openConnections())) + '\n';
    out += "# HELP corvane_refused_connections_total Connections refused at a limit.\n"
           "# TYPE corvane_refused_connections_total counter\n"
           "corvane_refused_connections_total " +
           QByteArray::number(m_refusedConnections.load(std::memory_order_relaxed)) + '\n';
    out += "# HELP corvane_log_lines_dropped_total Log lines dropped while standard error "
           "could not keep up.\n"
           "# TYPE corvane_log_lines_dropped_total counter\n"
           "corvane_log_lines_dropped_total " +
           QByteArray::number(m_droppedLogLines.load(std::memory_order_relaxed)) + '\n';
    // The cache's two figures are the caller's, passed in for this page and not kept here.
    out += "# HELP corvane_cache_bytes Bytes held by the cache of rendered answers.\n"
           "# TYPE corvane_cache_bytes gauge\n"
           "corvane_cache_bytes " +
           QByteArray::number(qint64(cacheBytes)) + '\n';
    out += "# HELP corvane_cache_entries Answers held by the cache.\n"
           "# TYPE corvane_cache_entries gauge\n"
           "corvane_cache_entries " +
           QByteArray::number(qint64(cacheEntries)) + '\n';
    return out;
}

} // namespace corvane::server
