#pragma once

#include "metrics.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

struct sockaddr;

namespace corvane::server {

// The bytes that name a connection's client for the per-address limit: the IPv4 address
// (also mapped into IPv6) or the IPv6 /64.
QByteArray clientKey(const sockaddr *address);

// What the guard knows of one open connection.
struct GuardedConnection {
    int socket = -1;
    QByteArray address; // the client's key (clientKey), for the per-address count
    // Since when the connection waits for a request's head (from its start or from the last
    // answer); -1 while a request is being answered.
    std::atomic<std::int64_t> waitingSinceMs{0};
};

// Keeps the connection limits and cuts off clients that send a request's head too slowly.
// The HTTP library's own timeout counts only silence, so a client sending a byte every few
// seconds would hold its connection for ever; the guard shuts such a socket down once its
// head has taken longer than the timeout, and the library then closes it as a client's close.
class ConnectionGuard {
public:
    ConnectionGuard(Metrics &metrics, int maxConnections, int perAddress,
                    std::chrono::seconds headTimeout);
    ~ConnectionGuard();

    // Whether a new connection from `address` stays within the limits; counts it as refused
    // otherwise.
    bool admit(const sockaddr *address);
    GuardedConnection *opened(int socket, const sockaddr *address);
    void closed(GuardedConnection *connection);
    static void requestStarted(GuardedConnection *connection);
    static void requestAnswered(GuardedConnection *connection);

private:
    void watch();

    Metrics &m_metrics;
    const int m_maxConnections;
    const int m_perAddress;
    const std::chrono::milliseconds m_headTimeout;
    std::mutex m_mutex;
    std::unordered_set<GuardedConnection *> m_connections;
    QHash<QByteArray, int> m_perAddressCount;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watcher;
};

} // namespace corvane::server
