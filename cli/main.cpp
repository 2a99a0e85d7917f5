#include "commandline.h"
#include "listinput.h"
#include "renderplatform.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace {

// The renderer speaks in its own words only: Qt's notes (a missing runtime folder, a font
// without OpenType support for a script) mean nothing to a script reading its errors.
void dropQtMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Whether `fd` was closed when the program started. Its number is then taken by /dev/null,
// so that no file the program opens later can be mistaken for it.
bool wasClosed(int fd)
{
#ifdef Q_OS_WIN
    if (_get_osfhandle(fd) < 0)
        return true;
    // The list comes in as bytes, never with line ends or Ctrl+Z turned into text.
    _setmode(fd, _O_BINARY);
    return false;
#else
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (placeholder >= 0 && placeholder != fd)
        ::close(placeholder);
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    const bool inputClosed = wasClosed(STDIN_FILENO);
    // Before Qt starts any thread, so that every thread holds them too.
    corvane::cli::holdStopSignals();
    corvane::cli::selectRenderPlatform();
    qInstallMessageHandler(dropQtMessages);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-button"));
    QCoreApplication::setApplicationVersion(corvane::cli::versionString());

    QTextStream out(stdout);
    QTextStream err(stderr);
    corvane::cli::CommandLineIo io{out, err, inputClosed ? -1 : STDIN_FILENO,
                                   isatty(STDERR_FILENO) == 1, corvane::cli::startEmbeddedFontOnly};
    const int status = corvane::cli::runCommandLine(QCoreApplication::arguments(), io);
    out.flush();
    err.flush();
    // A stop signal that came while a single button was written ends the program once the
    // file is whole.
    if (const int signal = corvane::cli::stopSignal(); signal != 0)
        corvane::cli::endBySignal(signal);
#ifndef __SANITIZE_ADDRESS__
    // Every file the run made is whole and closed: taking Qt's fonts and caches apart on the
    // way out would only keep the caller waiting. (The sanitizer build still does, for its
    // leak check.)
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}
