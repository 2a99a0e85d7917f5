#pragma once

#include "batchlist.h"
#include "buttonrenderer.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::cli {

class FolderWriter;

// Called on the calling thread, in line order, for each entry refused or not written.
using BatchReport = std::function<void(qint64 lineNumber, const QString &message)>;

// Renders a list's entries as they arrive: composed one after another on one picture box by
// the calling thread, written by a few worker threads meanwhile. A file is written by one
// line at a time, in line order, so that of several lines naming one file the last good one
// is what the file holds.
class BatchRunner {
public:
    // With `formatFromNames` (no --format given), each line's name chooses its format.
    BatchRunner(const RenderOptions &options, bool formatFromNames, FolderWriter &writer,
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
    struct EncodedButton {
        qint64 sequence;
        QString name;
        QByteArray bytes;
    };
    struct Outcome {
        qint64 lineNumber;
        QString message;
        QString writing; // the file being written for it, if any, as sameFileKey gives it
    };

    // Reports what has been settled, in line order; with `wait`, until every entry is, which
    // needs every write handed over.
    void settle(bool wait);
    void pushOutcome(qint64 lineNumber, QString message, const QString &writing = {});

    RenderOptions m_options;
    bool m_formatFromNames;
    FolderWriter &m_writer;
    BatchReport m_report;
    std::optional<ButtonRenderer> m_renderer; // the font loads only when a button is drawn

    // Entries not yet reported, from m_firstSequence on; only the calling thread uses them.
    std::deque<Outcome> m_outcomes;
    qint64 m_firstSequence = 0;
    qint64 m_entries = 0;
    qint64 m_failures = 0;
    qint64 m_lastSettledLine = 0;

    QHash<QString, int> m_namesBeingWritten; // files by sameFileKey, with how many writes each

    std::vector<EncodedButton> m_run;
    QSemaphore m_room;
    QThreadPool m_pool;

    QMutex m_mutex; // guards the two below, which the writers fill
    QWaitCondition m_written;
    std::vector<std::pair<qint64, QString>> m_finished;
};

} // namespace corvane::cli
