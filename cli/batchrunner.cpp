#include "batchrunner.h"

#include "fieldquote.h"
#include "filesink.h"
#include "windowsnames.h"

#include <utility>

namespace corvane::cli {

namespace {

// Writing a file costs more than composing a button, so the calling thread composes and a few
// workers write, in runs of neighbouring buttons to keep the handing over cheap.
constexpr int kWriterThreads = 2;
constexpr int kButtonsPerRun = 16;
constexpr int kMaxPendingRuns = 32; // about 2.5 MB of encoded buttons
// Entries drawn or refused ahead of the oldest unfinished write; past it the list waits.
constexpr std::size_t kMaxUnreported = 4096;

} // namespace

BatchRunner::BatchRunner(const RenderOptions &options, bool formatFromNames, FileSink &writer,
                         BatchReport report)
    : m_options(options), m_formatFromNames(formatFromNames), m_writer(writer),
      m_report(std::move(report)), m_room(kMaxPendingRuns)
{
    m_pool.setMaxThreadCount(kWriterThreads);
}

BatchRunner::~BatchRunner()
{
    m_pool.waitForDone();
}

void BatchRunner::pushOutcome(qint64 lineNumber, QString message, const QString &writing)
{
    m_outcomes.push_back({lineNumber, std::move(message), writing});
    ++m_entries;
}

void BatchRunner::add(BatchEntry &&entry)
{
    // Every write is handed over before waiting, so that each is sure to end.
    if (m_outcomes.size() >= kMaxUnreported) {
        handOver();
        settle(true);
    }
    if (!entry.problem.isEmpty()) {
        pushOutcome(entry.lineNumber, std::move(entry.problem));
        return;
    }
    if (!m_renderer)
        m_renderer.emplace(m_options);
    QByteArray bytes = m_renderer->render(
        entry.templateIndex, entry.text, entry.colours,
        m_formatFromNames ? std::optional(formatForName(entry.name)) : std::nullopt);
    if (bytes.isEmpty()) {
        pushOutcome(entry.lineNumber,
                    QStringLiteral("%1 cannot be encoded").arg(quoteField(entry.name)));
        return;
    }
    // Names are compared as the file system compares them: on Windows "A.bmp" is "a.bmp".
    const QString file = sameFileKey(entry.name);
    if (const auto earlier = m_namesBeingWritten.constFind(file);
        earlier != m_namesBeingWritten.cend()) {
        // An earlier line's write that has not started is dropped: the file ends as if both
        // were written in turn. One being written could end after this line's on the other
        // writer, so it is waited for, and so is only that file.
        int waiting = Waiting;
        if (!earlier->latest->compare_exchange_strong(waiting, Cancelled)) {
            handOver();
            waitForFile(file);
        }
    }
    const SharedState state = std::make_shared<std::atomic<int>>(Waiting);
    FileWrites &writes = m_namesBeingWritten[file];
    ++writes.count;
    writes.latest = state;
    const qint64 sequence = m_firstSequence + qint64(m_outcomes.size());
    pushOutcome(entry.lineNumber, QString(), file);
    m_run.push_back({sequence, std::move(entry.name), std::move(bytes), state});
    if (int(m_run.size()) == kButtonsPerRun)
        handOver();
}

void BatchRunner::handOver()
{
    if (!m_run.empty()) {
        m_room.acquire();
        m_pool.start([this, buttons = std::move(m_run)] {
            std::vector<std::pair<qint64, QString>> results;
            results.reserve(buttons.size());
            for (const EncodedButton &button : buttons) {
                QString error;
                int waiting = Waiting;
                if (button.state->compare_exchange_strong(waiting, Started))
                    m_writer.write(button.name, button.bytes, &error);
                results.emplace_back(button.sequence, std::move(error));
            }
            {
                const QMutexLocker lock(&m_mutex);
                for (auto &result : results)
                    m_finished.push_back(std::move(result));
            }
            m_written.wakeAll();
            m_room.release();
        });
        m_run = {};
    }
    settle(false);
}

void BatchRunner::settle(bool wait)
{
    for (;;) {
        std::vector<std::pair<qint64, QString>> finished;
        {
            const QMutexLocker lock(&m_mutex);
            finished.swap(m_finished);
        }
        for (auto &[sequence, message] : finished) {
            Outcome &outcome = m_outcomes[std::size_t(sequence - m_firstSequence)];
            outcome.message = std::move(message);
            if (const auto name = m_namesBeingWritten.find(outcome.writing); --name->count == 0)
                m_namesBeingWritten.erase(name);
            outcome.writing.clear();
        }
        while (!m_outcomes.empty() && m_outcomes.front().writing.isNull()) {
            const Outcome &outcome = m_outcomes.front();
            if (!outcome.message.isEmpty()) {
                ++m_failures;
                m_report(outcome.lineNumber, outcome.message);
            }
            m_lastSettledLine = outcome.lineNumber;
            ++m_firstSequence;
            m_outcomes.pop_front();
        }
        if (!wait || m_outcomes.empty())
            return;
        // The oldest entry is a write handed over: its result is on its way.
        QMutexLocker lock(&m_mutex);
        while (m_finished.empty())
            m_written.wait(&m_mutex);
    }
}

void BatchRunner::waitForFile(const QString &file)
{
    for (;;) {
        settle(false);
        if (!m_namesBeingWritten.contains(file))
            return;
        // One of its writes is handed over: its result is on its way.
        QMutexLocker lock(&m_mutex);
        while (m_finished.empty())
            m_written.wait(&m_mutex);
    }
}

void BatchRunner::finish()
{
    handOver();
    settle(true);
}

} // namespace corvane::cli
