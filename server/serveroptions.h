#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace corvane::server {

enum class LogFormat { Text, Json };

// The limits a request meets before any route sees it. Fixed: they are what the routes'
// answers need, with room to spare, and what the documentation promises.
inline constexpr int kMaxTargetBytes = 2048;         // longer request targets get 414
inline constexpr int kMaxHeaderBytes = 8192;         // larger header sections get 431
inline constexpr int kMaxQueryFields = 64;           // queries of more parts between '&' get 400
inline constexpr int kConnectionMemoryBytes = 32768; // each connection's buffer
inline constexpr int kStopGraceMilliseconds = 5000;  // for requests in flight at a stop

// What the command line chose; the defaults hold on the open internet.
struct ServerOptions {
    QString address = QStringLiteral("127.0.0.1");
    int port = 8080; // 0: any free port, printed at the start
    int threads = 0; // 0: one per processor
    int maxConnections = 1000;
    int connectionTimeoutSeconds = 10; // idle, and for a request's head to arrive whole
    int perIpConnections = 32;
    int cacheMegabytes = 8; // in the heap its entries cost nearly twice their bytes
    LogFormat logFormat = LogFormat::Text;
    bool logTargets = false; // log what clients wrote in the request target, escaped
};

struct CommandLineExit {
    int status;
    QString text; // for standard output when status is 0, standard error otherwise
};

// The options in `arguments` (the program name first), or what to print and exit with:
// --help and --version, or a usage error with status 2.
std::variant<ServerOptions, CommandLineExit> parseServerOptions(const QStringList &arguments);

} // namespace corvane::server
