#pragma once

#include "batchlist.h"
#include "buttonrenderer.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::cli {

class FileSink;

// Called on the calling thread, in line order, for each entry refused or not written.
using BatchReport = std::function<void(qint64 lineNumber, const QString &message)>;

// Renders a list's entries as they arrive: composed one after another on one picture box by
// the calling thread, written by a few worker threads meanwhile. A file is written by one
// line at a time, in line order, so that of several lines naming one file the last good one
// is what the file holds; a later line takes the place of an earlier one whose write has not
// started, which then counts as done.
class BatchRunner {
public:
    // With `formatFromNames` (no --format given), each line's name chooses its format.
    BatchRunner(const RenderOptions &options, bool formatFromNames, FileSink &writer,
                BatchReport report);
    ~BatchRunner();
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    // Draws a good entry and queues it for writing; a refused one is reported in its turn.
    void add(BatchEntry &&entry);

    // Hands every button drawn so far to the writers and reports what has been settled:
    // call it whenever the list may pause.
    void handOver();

    // Waits for every write and reports the rest.
    void finish();

    qint64 entries() const { return m_entries; }
    qint64 failures() const { return m_failures; }
    // The line of the last entry written or reported, in line order.
    qint64 lastSettledLine() const { return m_lastSettledLine; }

private:
    // Where a write stands: a worker starts it only from Waiting, a later line of the same
    // file cancels it only from there.
    enum WriteState { Waiting, Started, Cancelled };
    using SharedState = std::shared_ptr<std::atomic<int>>;
    struct EncodedButton {
        qint64 sequence;
        QString name;
        QByteArray bytes;
        SharedState state;
    };
    // The writes handed over or queued for one file, and the state of the latest.
    struct FileWrites {
        int count = 0;
        SharedState latest;
    };
    struct Outcome {
        qint64 lineNumber;
        QString message;
        QString writing; // the file being written for it, if any, as sameFileKey gives it
    };

    // Reports what has been settled, in line order; with `wait`, until every entry is, which
    // needs every write handed over.
    void settle(bool wait);
    // Reports what has been settled until no write of `file` is left.
    void waitForFile(const QString &file);
    void pushOutcome(qint64 lineNumber, QString message, const QString &writing = {});

    RenderOptions m_options;
    bool m_formatFromNames;
    FileSink &m_writer;
    BatchReport m_report;
    std::optional<ButtonRenderer> m_renderer; // the font loads only when a button is drawn

    // Entries not yet reported, from m_firstSequence on; only the calling thread uses them.
    std::deque<Outcome> m_outcomes;
    qint64 m_firstSequence = 0;
    qint64 m_entries = 0;
    qint64 m_failures = 0;
    qint64 m_lastSettledLine = 0;

    QHash<QString, FileWrites> m_namesBeingWritten; // files by sameFileKey

    std::vector<EncodedButton> m_run;
    QSemaphore m_room;
    QThreadPool m_pool;

    QMutex m_mutex; // guards the two below, which the writers fill
    QWaitCondition m_written;
    std::vector<std::pair<qint64, QString>> m_finished;
};

} // namespace corvane::cli
