#include "batchlist.h"
#include "batchrunner.h"
#include "fieldquote.h"
#include "folderwriter.h"
#include "invocation.h"
#include "listinput.h"
#include "renderermessages.h"

#include <cerrno>
#include <optional>

namespace corvane::cli {

namespace {

// The list --batch names: standard input, or a file opened here and closed with this.
class ListFile {
public:
    ListFile(const QString &path, int standardInput)
        : m_fromStandardInput(path == u"-"),
          m_fd(m_fromStandardInput ? standardInput : openList(path)), m_error(errno)
    {
    }
    ~ListFile()
    {
        if (!m_fromStandardInput && m_fd >= 0)
            closeList(m_fd);
    }
    ListFile(const ListFile &) = delete;
    ListFile &operator=(const ListFile &) = delete;

    bool fromStandardInput() const { return m_fromStandardInput; }
    // -1 when it cannot be read; then error() tells why for a file.
    int fd() const { return m_fd; }
    int error() const { return m_error; }

private:
    bool m_fromStandardInput;
    int m_fd;
    int m_error;
};

// What reading the list came to: the lines seen, and the error that ended it early, or 0.
struct ListReading {
    qint64 lines = 0;
    int error = 0;
};

// Why the batch's options cannot be used, or empty when they can; the list is not opened yet.
QString batchOptionsProblem(const Invocation &call)
{
    if (!call.isSet(call.options.batch))
        return QStringLiteral("--batch is missing");
    if (!call.isSet(call.options.outputDir))
        return QStringLiteral("--output-dir is missing");
    if (call.value(call.options.batch).isEmpty())
        return QStringLiteral("the list file name is empty");
    return {};
}

QString unreadableListProblem(const ListFile &list, const QString &path)
{
    if (list.fromStandardInput())
        return QStringLiteral("cannot read the list: standard input is closed");
    return QStringLiteral("cannot read the list %1: %2")
        .arg(quotePath(path), qt_error_string(list.error()));
}

// Feeds the list to `runner` as it arrives, so that a list on a pipe that pauses is written up
// to there, with the progress on a terminal; stops before the next line on a stop signal.
ListReading feedList(const Invocation &call, int list, BatchRunner &runner)
{
    BatchListParser lines;
    // A stop is looked for before each line, not only between the pieces read.
    bool stopped = false;
    const BatchListParser::Take take = [&](BatchEntry &&entry) {
        stopped = stopped || stopSignal() != 0;
        if (stopped)
            return;
        if (entry.problem.isEmpty())
            entry.problem = textNotShownProblem(QString(), entry.text, call.look);
        if (entry.problem.isEmpty()) {
            const QString missing = missingGlyphsMessage(
                QStringLiteral("line %1: ").arg(entry.lineNumber), entry.text, call.look);
            if (!missing.isEmpty())
                call.err.report(missing);
        }
        runner.add(std::move(entry));
    };
    // Counting a file's lines first costs a read of it, worth it only for the progress. A plain
    // number: an optional's payload read far below draws g++'s maybe-uninitialized warning.
    qint64 total = kUnknownTotal;
    if (call.io.errorIsTerminal)
        total = countLines(list).value_or(kUnknownTotal);
    const bool progress =
        call.io.errorIsTerminal && (total == kUnknownTotal || total >= kProgressMinimumLines);
    QByteArray buffer(16384, Qt::Uninitialized);
    int readError = 0;
    for (;;) {
        const qint64 n = readList(list, buffer.data(), buffer.size());
        if (n < 0) {
            readError = errno;
            break;
        }
        if (n == 0) {
            lines.finish(take);
            break;
        }
        const bool more = lines.feed(QByteArrayView(buffer.constData(), n), take);
        runner.handOver();
        if (progress)
            call.err.showProgress(runner.lastSettledLine(), total);
        if (!more || stopped)
            break;
    }
    runner.finish();
    if (progress && !stopSignal())
        call.err.showProgress(lines.lineCount(), total);
    call.err.clearProgress();
    return {lines.lineCount(), readError};
}

// The end of a batch: a stop, a list that could not be read to its end, files not made
// durable, lines not written; returns the exit status.
int reportBatch(const Invocation &call, const ListReading &reading, const BatchRunner &runner,
                FolderWriter &writer)
{
    if (const int signal = stopSignal(); signal != 0) {
        call.err.report(QStringLiteral("stopped by signal %1 after line %2; the files written "
                                       "so far are whole")
                            .arg(signal)
                            .arg(runner.lastSettledLine()));
        return 128 + signal;
    }
    if (reading.error != 0)
        call.err.report(QStringLiteral("cannot read the list after line %1: %2")
                            .arg(reading.lines)
                            .arg(qt_error_string(reading.error)));
    if (QString error; !writer.finish(&error)) {
        call.err.report(error);
        return kExitWriteFailed;
    }
    if (runner.failures() > 0)
        call.err.report(QStringLiteral("%1 of %2 lines not written")
                            .arg(runner.failures())
                            .arg(runner.entries()));
    return runner.failures() > 0 || reading.error != 0 ? kExitWriteFailed : kExitSuccess;
}

} // namespace

int runBatch(const Invocation &call)
{
    if (const QString problem = batchOptionsProblem(call); !problem.isEmpty())
        return call.err.usageError(problem);
    const QString listPath = call.value(call.options.batch);
    const ListFile list(listPath, call.io.standardInput);
    if (list.fd() < 0)
        return call.err.usageError(unreadableListProblem(list, listPath));

    const QString folder = call.value(call.options.outputDir);
    if (folder.isEmpty())
        return call.err.usageError(QStringLiteral("the output folder name is empty"));
    FolderWriter writer(folder);
    if (!writer.problem().isEmpty()) {
        call.err.report(writer.problem());
        return kExitWriteFailed;
    }

    BatchRunner runner(call.look, !call.isSet(call.options.format), writer,
                       [&call](qint64 lineNumber, const QString &message) {
                           call.err.report(
                               QStringLiteral("line %1: %2").arg(lineNumber).arg(oneLine(message)));
                       });
    const ListReading reading = feedList(call, list.fd(), runner);
    return reportBatch(call, reading, runner, writer);
}

} // namespace corvane::cli
