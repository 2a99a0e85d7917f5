#include "commandline.h"
#include "consoleoutput.h"
#include "listinput.h"
#include "renderplatform.h"

#include <QFileDevice>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#ifdef CORVANE_PLATFORM_WINDOWS
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

// What to say when the Qt platform does not start, set while it starts; empty otherwise.
QByteArray platformFailure;

// The renderer speaks in its own words only: Qt's notes (a missing runtime folder, a font
// without OpenType support for a script) mean nothing to a script reading its errors. A
// platform that does not start is Qt's fatal error, after which it aborts: the user hears
// which platform it was, and the status is the renderer's own.
void dropQtMessages(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type != QtFatalMsg || platformFailure.isEmpty())
        return;
    std::fwrite(platformFailure.constData(), 1, size_t(platformFailure.size()), stderr);
    std::fflush(stderr);
    std::_Exit(corvane::cli::kExitNoPlatform);
}

// The arguments as Qt will decode them, before any application object exists; only to tell
// whether the call needs a platform.
QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Whether `fd` was closed when the program started. Its number is then taken by /dev/null,
// so that no file the program opens later can be mistaken for it.
bool wasClosed(int fd)
{
#ifdef CORVANE_PLATFORM_WINDOWS
    if (_get_osfhandle(fd) < 0)
        return true;
    // The list comes in as bytes, never with line ends or Ctrl+Z turned into text.
    if (fd == STDIN_FILENO)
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

#ifdef CORVANE_PLATFORM_WINDOWS
// The first argument that is not Unicode text, or 0. Windows hands argv over in the ANSI code
// page, which turns every character outside it into '?'; Qt takes the arguments from the wide
// command line, as CommandLineToArgvW splits it, and these are checked. Only half of a
// surrogate pair, which a Windows file name may hold, is not text.
int firstArgumentNotText(int, char *[])
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return 0;
    int bad = 0;
    for (int i = 1; i < count && bad == 0; ++i) {
        if (!QString::fromWCharArray(arguments[i]).isValidUtf16())
            bad = i;
    }
    LocalFree(arguments);
    return bad;
}

constexpr char kArgumentNotText[] = "corvane-button: argument %d is not Unicode text: it holds "
                                    "half of a UTF-16 surrogate pair\n";
#else
// The first argument that is not UTF-8, or 0. Qt takes arguments as UTF-8 and turns other
// bytes into U+FFFD: a name with them would name another file.
int firstArgumentNotText(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(QByteArrayView(argv[i]));
        if (decoder.hasError())
            return i;
    }
    return 0;
}

constexpr char kArgumentNotText[] = "corvane-button: argument %d is not UTF-8 text; names and "
                                    "texts must be UTF-8\n";
#endif

} // namespace

int main(int argc, char *argv[])
{
    const bool inputClosed = wasClosed(STDIN_FILENO);
    const bool outputClosed = wasClosed(STDOUT_FILENO);
    wasClosed(STDERR_FILENO);
    if (const int bad = firstArgumentNotText(argc, argv); bad != 0) {
        std::fprintf(stderr, kArgumentNotText, bad);
        std::fputs("Try 'corvane-button --help' for more information.\n", stderr);
        return corvane::cli::kExitUsage;
    }
    // Before Qt starts any thread, so that every thread holds them too.
    corvane::cli::holdStopSignals();
    qInstallMessageHandler(dropQtMessages);
    std::unique_ptr<QCoreApplication> app;
    if (const QStringList arguments = rawArguments(argc, argv);
        corvane::cli::answersWithoutPlatform(arguments)) {
        // Help and the version need no platform, so they are answered where none can start.
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        platformFailure = (QStringLiteral("%1: %2\n")
                               .arg(QLatin1String(corvane::cli::kProgramName),
                                    corvane::cli::platformFailureMessage(arguments)))
                              .toLocal8Bit();
        corvane::cli::selectRenderPlatform();
        app = std::make_unique<QGuiApplication>(argc, argv);
        platformFailure.clear();
    }
    QCoreApplication::setApplicationName(QStringLiteral("corvane-button"));
    QCoreApplication::setApplicationVersion(corvane::cli::versionString());

    corvane::cli::ConsoleOutput console;
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (console.output())
        out.setDevice(console.output());
    if (console.error())
        err.setDevice(console.error());
    corvane::cli::CommandLineIo io{.out = out,
                                   .err = err,
                                   .standardInput = inputClosed ? -1 : STDIN_FILENO,
                                   .errorIsTerminal = console.errorIsTerminal(),
                                   .leaveSystemFontsOut = corvane::cli::leaveSystemFontsOut,
                                   .standardOutput = outputClosed ? -1 : STDOUT_FILENO,
                                   .errorErasesLines = console.errorErasesLines()};
    int status = corvane::cli::runCommandLine(QCoreApplication::arguments(), io);
    // Help, the version and the templates lost on a full disk or a closed output are an error,
    // as in the core utilities.
    out.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || out.status() != QTextStream::Ok) {
        const auto *file = qobject_cast<const QFileDevice *>(out.device());
        err << "corvane-button: cannot write to standard output: "
            << (file && file->error() != QFileDevice::NoError ? file->errorString()
                                                              : qt_error_string(errno))
            << "\n";
        if (status == corvane::cli::kExitSuccess)
            status = corvane::cli::kExitWriteFailed;
    }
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
