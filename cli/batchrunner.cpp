#include "batchrunner.h"

#include "folderwriter.h"

#include <QHash>

#include <utility>

namespace corvane::cli {

namespace {

// Writing a file costs more than composing a button, so the calling thread composes and a few
// workers write, in runs of neighbouring buttons to keep the handing over cheap.
constexpr int kButtonsPerRun = 16;
constexpr int kMaxPendingRuns = 32; // about 2.5 MB of encoded buttons
// Entries drawn or refused ahead of the oldest unfinished write; past it the list waits.
constexpr std::size_t kMaxUnreported = 4096;

} // namespace

BatchRunner::BatchRunner(ImageFormat format, FolderWriter &writer, BatchReport report)
    : m_format(format), m_writer(writer), m_report(std::move(report)), m_room(kMaxPendingRuns)
{
    for (QThreadPool &pool : m_pools)
        pool.setMaxThreadCount(1);
}

BatchRunner::~BatchRunner()
{
    for (QThreadPool &pool : m_pools)
        pool.waitForDone();
}

void BatchRunner::pushOutcome(int lineNumber, QString message, bool writing)
{
    m_outcomes.push_back({lineNumber, std::move(message), writing});
    ++m_entries;
    if (m_outcomes.size() > kMaxUnreported) {
        handOver();
        settle(true);
    }
}

void BatchRunner::add(BatchEntry &&entry)
{
    if (!entry.problem.isEmpty()) {
        pushOutcome(entry.lineNumber, std::move(entry.problem), false);
        return;
    }
    if (!m_renderer)
        m_renderer.emplace();
    QByteArray bytes = m_renderer->render(entry.templateIndex, entry.text, m_format);
    if (bytes.isEmpty()) {
        pushOutcome(entry.lineNumber, QStringLiteral("\"%1\" cannot be encoded").arg(entry.name),
                    false);
        return;
    }
    const qint64 sequence = m_firstSequence + qint64(m_outcomes.size());
    // A file's lines always go to the same writer, which takes them in order.
    const int writer = int(qHash(entry.name) % kWriterThreads);
    m_runs[writer].push_back({sequence, std::move(entry.name), std::move(bytes)});
    pushOutcome(entry.lineNumber, QString(), true);
    if (int(m_runs[writer].size()) == kButtonsPerRun)
        handOver(writer);
}

void BatchRunner::handOver(int writer)
{
    std::vector<EncodedButton> &run = m_runs[writer];
    if (run.empty())
        return;
    m_room.acquire();
    m_pools[writer].start([this, buttons = std::move(run)] {
        std::vector<std::pair<qint64, QString>> results;
        results.reserve(buttons.size());
        for (const EncodedButton &button : buttons) {
            QString error;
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
    run = {};
}

void BatchRunner::handOver()
{
    for (int writer = 0; writer < kWriterThreads; ++writer)
        handOver(writer);
    settle(false);
}

void BatchRunner::settle(bool wait)
{
    for (;;) {
        std::vector<std::pair<qint64, QString>> finished;
        {
            QMutexLocker lock(&m_mutex);
            if (wait && m_finished.empty())
                m_written.wait(&m_mutex);
            finished.swap(m_finished);
        }
        for (auto &[sequence, message] : finished) {
            Outcome &outcome = m_outcomes[std::size_t(sequence - m_firstSequence)];
            outcome.message = std::move(message);
            outcome.writing = false;
        }
        while (!m_outcomes.empty() && !m_outcomes.front().writing) {
            const Outcome &outcome = m_outcomes.front();
            if (!outcome.message.isEmpty()) {
                ++m_failures;
                m_report(outcome.lineNumber, outcome.message);
            }
            m_lastSettledLine = outcome.lineNumber;
            ++m_firstSequence;
            m_outcomes.pop_front();
        }
        if (!wait || m_outcomes.empty() || !m_outcomes.front().writing)
            return;
    }
}

void BatchRunner::finish()
{
    handOver();
    while (!m_outcomes.empty())
        settle(true);
}

} // namespace corvane::cli
