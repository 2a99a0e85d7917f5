#include "listinput.h"

#include "batchlist.h"
#include "winpath.h"

#include <QFileInfo>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace corvane::cli {

namespace {

// Windows has no signals to hold: Ctrl+C, Ctrl+Break and closing the console window reach
// the program as console events on a thread of their own, and only ask the batch to stop.
std::atomic<int> g_stopSignal = 0;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        g_stopSignal = SIGINT;
        return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        g_stopSignal = SIGTERM;
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void holdStopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int stopSignal()
{
    return g_stopSignal;
}

void endBySignal(int)
{
    // What a console program that Ctrl+C ends returns.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

void letStopSignalsEndTheProgram()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (g_stopSignal != 0)
        endBySignal(g_stopSignal);
}

int openList(const QString &path)
{
    // Windows opens a folder for reading only to fail later; say so at once, as on Linux.
    if (QFileInfo(path).isDir()) {
        errno = EISDIR;
        return -1;
    }
    // Past MAX_PATH only the \\?\ form opens; a shorter path is used as given, where a device
    // name (CONIN$) keeps its meaning.
    const std::wstring extended = extendedLengthPath(path);
    const std::wstring given = path.toStdWString();
    return _wopen((extended.size() >= MAX_PATH ? extended : given).c_str(), _O_RDONLY | _O_BINARY);
}

void closeList(int fd)
{
    _close(fd);
}

qint64 readList(int fd, char *buffer, qint64 size)
{
    if (stopSignal() != 0) {
        errno = EINTR;
        return -1;
    }
    const int n = _read(fd, buffer, unsigned(qMin<qint64>(size, INT_MAX)));
    // Ctrl+C while the read waits ends it with nothing read.
    if (n <= 0 && stopSignal() != 0) {
        errno = EINTR;
        return -1;
    }
    return n;
}

std::optional<qint64> countLines(int fd)
{
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
    const __int64 start = _lseeki64(fd, 0, SEEK_CUR);
    if (start < 0)
        return std::nullopt;
    LineTally tally;
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const int n = _read(fd, buffer, sizeof buffer);
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        tally.add(QByteArrayView(buffer, n));
    }
    // Windows has no reading at an offset: read on, then go back to where the list stood.
    if (_lseeki64(fd, start, SEEK_SET) != start || failed)
        return std::nullopt;
    return tally.lines();
}

} // namespace corvane::cli
