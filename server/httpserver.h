#pragma once

#include "connectionguard.h"
#include "requestlog.h"
#include "serveroptions.h"
#include "service.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

struct MHD_Daemon;

namespace corvane::server {

// Connections that threads accepting at once may take past the connection limit.
inline constexpr unsigned kAcceptSlack = 64;
// The threads answering requests that `options` ask for (0: one per processor).
unsigned serverThreads(const ServerOptions &options);

struct OpenConnection;
struct RequestState;

// The HTTP layer, on libmicrohttpd: a pool of threads, each with its own epoll, that checks a
// request's size, method and body and hands the rest to the service's routes.
class HttpServer {
public:
    HttpServer(Service &service, const ServerOptions &options, const RequestLog &log);
    ~HttpServer();

    // Starts listening; empty when it listens, else why not.
    QString start();
    // The port listened on (the chosen one when the options asked for 0).
    int port() const;
    // Stops accepting, lets the requests in flight finish for at most `grace` (answering
    // /healthz with 503 meanwhile) and stops.
    void stop(std::chrono::milliseconds grace);

    struct Callbacks; // libmicrohttpd's callbacks, friends of the members they use

private:
    // Counts and logs a request that has ended, sent whole or not, and lets it go.
    void finish(OpenConnection *open, RequestState *state, bool sentWhole);

    Service &m_service;
    const ServerOptions m_options;
    const RequestLog &m_log;
    ConnectionGuard m_guard;
    MHD_Daemon *m_daemon = nullptr;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_inFlight{0};
};

} // namespace corvane::server
