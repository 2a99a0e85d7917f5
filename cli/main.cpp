#include "commandline.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// Without a desktop session Qt notes that XDG_RUNTIME_DIR is unset; the renderer never uses
// that folder, and scripts should see only its own messages.
void quietStartHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The renderer never opens a window, so it must not need a display server; a platform
    // the user chose still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietStartHandler);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(defaultHandler);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-button"));
    QCoreApplication::setApplicationVersion(corvane::cli::versionString());

    QTextStream out(stdout);
    QTextStream err(stderr);
    corvane::cli::CommandLineIo io{out, err,
                                   [] {
                                       QFile in;
                                       if (!in.open(stdin, QIODevice::ReadOnly))
                                           return QByteArray();
                                       return in.readAll();
                                   },
                                   isatty(STDERR_FILENO) == 1};
    return corvane::cli::runCommandLine(QCoreApplication::arguments(), io);
}
