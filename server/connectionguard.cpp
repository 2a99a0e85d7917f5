#include "connectionguard.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace corvane::server {

namespace {

// How often the guard looks for heads that take too long: the cut comes at most this late.
constexpr std::chrono::milliseconds kWatchInterval{250};

// The steady clock does not jump when the system time is set, so waits are measured correctly.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One client as the per-address limit counts it: an IPv4 address, also when it comes mapped
// into IPv6 (::ffff:a.b.c.d, on a socket that takes both), and for IPv6 its /64, which a
// single client usually has whole and may pick addresses from freely.
QByteArray clientKey(const sockaddr *address)
{
    if (address && address->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        return QByteArray(reinterpret_cast<const char *>(&v4->sin_addr), sizeof v4->sin_addr);
    }
    if (address && address->sa_family == AF_INET6) {
        const in6_addr &v6 = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        const auto *bytes = reinterpret_cast<const char *>(v6.s6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            return QByteArray(bytes + 12, 4);
        return QByteArray(bytes, 8);
    }
    return {};
}

// The watcher starts inside the initialiser list and uses the mutex, condition and flag at once,
// so those must be declared before m_watcher.
ConnectionGuard::ConnectionGuard(Metrics &metrics, int maxConnections, int perAddress,
                                 std::chrono::seconds headTimeout)
    : m_metrics(metrics), m_maxConnections(maxConnections), m_perAddress(perAddress),
      m_headTimeout(headTimeout), m_watcher([this] { watch(); })
{
}

ConnectionGuard::~ConnectionGuard()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

bool ConnectionGuard::admit(const sockaddr *address)
{
    const QByteArray key = clientKey(address);
    const std::lock_guard lock(m_mutex);
    if (int(m_connections.size()) >= m_maxConnections ||
        m_perAddressCount.value(key) >= m_perAddress) {
        m_metrics.connectionRefused();
        return false;
    }
    return true;
}

GuardedConnection *ConnectionGuard::opened(int socket, const sockaddr *address)
{
    auto *connection = new GuardedConnection;
    connection->socket = socket;
    connection->address = clientKey(address);
    connection->waitingSinceMs = nowMs();
    const std::lock_guard lock(m_mutex);
    m_connections.insert(connection);
    ++m_perAddressCount[connection->address];
    m_metrics.connectionOpened();
    return connection;
}

// Takes a pointer from opened(), once, and not null. After the erase the watcher can no longer
// reach the connection, so deleting it needs no lock.
void ConnectionGuard::closed(GuardedConnection *connection)
{
    {
        const std::lock_guard lock(m_mutex);
        m_connections.erase(connection);
        if (--m_perAddressCount[connection->address] <= 0)
            m_perAddressCount.remove(connection->address);
        m_metrics.connectionClosed();
    }
    delete connection;
}

void ConnectionGuard::requestStarted(GuardedConnection *connection)
{
    // A negative time means that no head is awaited, and the watcher passes the connection over.
    if (connection)
        connection->waitingSinceMs = -1;
}

void ConnectionGuard::requestAnswered(GuardedConnection *connection)
{
    if (connection)
        connection->waitingSinceMs = nowMs();
}

void ConnectionGuard::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kWatchInterval, [this] { return m_stopping; })) {
        const std::int64_t now = nowMs();
        for (GuardedConnection *connection : m_connections) {
            // Read once, so that both tests below see the same value even if a request starts
            // meanwhile.
            const std::int64_t since = connection->waitingSinceMs;
            // The socket is still open: the library closes it only after telling closed(),
            // which waits for this lock.
            if (since >= 0 && now - since > m_headTimeout.count()) {
                ::shutdown(connection->socket, SHUT_RDWR);
                connection->waitingSinceMs = now; // once per timeout, not at every look
            }
        }
    }
}

} // namespace corvane::server
