#include "listinput.h"

#include "batchlist.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::cli {

namespace {

// Those whose default is to end the program that a user, a shell or a pipeline sends: each
// stops a batch between two files, so that none leaves a temporary file behind. A write to a
// closed pipe raises SIGPIPE while it is held, and the write itself fails with EPIPE.
constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM};

volatile std::sig_atomic_t g_stopSignal = 0;
bool g_held = false;
sigset_t g_held_set;     // the stop signals held
sigset_t g_waiting_mask; // the mask while the list is waited for

void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

// Takes a held signal that came while the list was not waited for.
void takeWaitingSignal()
{
    if (!g_held || g_stopSignal != 0)
        return;
    const timespec now{};
    if (const int signal = ::sigtimedwait(&g_held_set, nullptr, &now); signal > 0)
        g_stopSignal = signal;
}

} // namespace

void holdStopSignals()
{
    sigemptyset(&g_held_set);
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a read waiting for the list returns EINTR
        ::sigaction(signal, &action, nullptr);
        sigaddset(&g_held_set, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &g_held_set, &g_waiting_mask);
    for (const int signal : kStopSignals)
        sigdelset(&g_waiting_mask, signal);
    g_held = true;
}

int stopSignal()
{
    takeWaitingSignal();
    return g_stopSignal;
}

void endBySignal(int signal)
{
    // A stop that was asked for is no fault: SIGQUIT leaves no core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void letStopSignalsEndTheProgram()
{
    if (!g_held)
        return;
    for (const int signal : kStopSignals)
        if (sigismember(&g_held_set, signal))
            std::signal(signal, SIG_DFL);
    g_held = false;
    // One that came meanwhile ends the program right here.
    ::pthread_sigmask(SIG_UNBLOCK, &g_held_set, nullptr);
}

int openList(const QString &path)
{
    // Without waiting: a FIFO with no writer yet would hold the program in open(), where no
    // stop signal gets in. readList() waits for the writer instead.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void closeList(int fd)
{
    ::close(fd);
}

qint64 readList(int fd, char *buffer, qint64 size)
{
    if (stopSignal() != 0) {
        errno = EINTR;
        return -1;
    }
    if (g_held) {
        pollfd ready{fd, POLLIN, 0};
        if (::ppoll(&ready, 1, nullptr, &g_waiting_mask) < 0) {
            if (errno == EINTR && g_stopSignal == 0)
                return readList(fd, buffer, size); // some other signal
            return -1;
        }
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n >= 0 || errno != EINTR || g_stopSignal != 0)
            return n;
    }
}

std::optional<qint64> countLines(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return std::nullopt;
    LineTally tally;
    char buffer[65536];
    for (off_t at = start;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        tally.add(QByteArrayView(buffer, n));
        at += n;
    }
    return tally.lines();
}

} // namespace corvane::cli
