#include "buttondrawer.h"
#include "httpserver.h"
#include "programinfo.h"
#include "renderplatform.h"
#include "serveroptions.h"
#include "service.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace corvane::server;

// The service speaks in its own words: Qt's notes mean nothing to whoever reads its log.
void dropQtMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The open files that `connections` connections need: each its socket, those that threads
// accepting at once may let past the limit, and the server's own (a listening socket, an
// epoll and a wake-up descriptor per thread, the standard files, the log).
rlim_t filesNeeded(int connections, int threads)
{
    return rlim_t(connections) + kAcceptSlack + 32 + 3 * rlim_t(threads);
}

// Raises the open-file limit to what the connection limit needs, as far as the hard limit
// allows; past it, clients would hang unanswered and uncounted. Returns the connections the
// limit holds, the asked-for number or fewer.
int fitConnectionsToFileLimit(int connections, int threads, QString &note)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return connections;
    const rlim_t needed = filesNeeded(connections, threads);
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < needed) {
        rlimit raised = files;
        raised.rlim_cur =
            files.rlim_max == RLIM_INFINITY ? needed : std::min(needed, files.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= needed)
        return connections;
    const rlim_t own = filesNeeded(0, threads);
    const int fitting =
        files.rlim_cur > own ? int(std::min<rlim_t>(files.rlim_cur - own, rlim_t(connections))) : 1;
    note = QStringLiteral("corvane-button-server: %1 connections need %2 open files, %3 are "
                          "allowed (ulimit -n, LimitNOFILE=): serving %4 at once\n")
               .arg(connections)
               .arg(qulonglong(needed))
               .arg(qulonglong(files.rlim_cur))
               .arg(fitting);
    return fitting;
}

// How long the last lines may take to reach standard error at the end.
constexpr std::chrono::seconds kLogFlushTimeout{2};

// Ends the process without taking Qt apart: the answers are all sent. (The sanitizer
// build still does, for its leak check.)
[[noreturn]] void finish(int status)
{
    std::fflush(nullptr);
#ifndef __SANITIZE_ADDRESS__
    std::_Exit(status);
#endif
    std::exit(status);
}

QString urlAddress(const ServerOptions &options)
{
    return options.address.contains(u':') ? u'[' + options.address + u']' : options.address;
}

// Standard input, output and error closed at start would be the first files and sockets the
// server opens: log lines would go into a client's connection. They are kept open on
// /dev/null instead.
void keepStandardFilesOpen()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            std::_Exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    keepStandardFilesOpen();
    // Blocked before any thread starts, so that every thread holds them blocked and the
    // main thread alone takes them, with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // A hang-up stops the service as SIGTERM does: it has no log file or settings to reopen.
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    corvane::cli::selectRenderPlatform();
    qInstallMessageHandler(dropQtMessages);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-button-server"));
    QCoreApplication::setApplicationVersion(corvane::cli::versionString());

    const auto parsed = parseServerOptions(QCoreApplication::arguments());
    if (const auto *exit = std::get_if<CommandLineExit>(&parsed)) {
        std::fputs(exit->text.toLocal8Bit().constData(), exit->status == 0 ? stdout : stderr);
        finish(exit->status);
    }
    ServerOptions options = std::get<ServerOptions>(parsed);
    QString fileLimitNote;
    options.maxConnections =
        fitConnectionsToFileLimit(options.maxConnections, serverThreads(options), fileLimitNote);

    prepareButtonDrawing();
    Service service(qsizetype(options.cacheMegabytes) * 1024 * 1024);
    const RequestLog log(options.logFormat, options.logTargets, service.metrics());
    // From here on standard error is the log's: its lines and these keep their order, and a
    // reader that stops reading holds nothing up.
    const auto say = [&log](const QString &text) { log.message(text.toLocal8Bit()); };
    if (!fileLimitNote.isEmpty())
        say(fileLimitNote);
    HttpServer server(service, options, log);
    if (const QString problem = server.start(); !problem.isEmpty()) {
        say(QStringLiteral("corvane-button-server: cannot listen on %1:%2: %3\n")
                .arg(urlAddress(options))
                .arg(options.port)
                .arg(problem));
        log.flush(kLogFlushTimeout);
        finish(1);
    }
    say(QStringLiteral("corvane-button-server: listening on http://%1:%2/\n")
            .arg(urlAddress(options))
            .arg(server.port()));

    int signal = 0;
    sigwait(&stopSignals, &signal);
    say(QStringLiteral("corvane-button-server: stopping on signal %1\n").arg(signal));
    server.stop(std::chrono::milliseconds(kStopGraceMilliseconds));
    say(QStringLiteral("corvane-button-server: stopped\n"));
    log.flush(kLogFlushTimeout);
    finish(0);
}
