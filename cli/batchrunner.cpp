#include "batchrunner.h"

#include "folderwriter.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace corvane::cli {

namespace {

constexpr int kMaxThreads = 4;
// Entries per task: large enough that handing work over costs little, small enough that
// every thread gets some of a short list.
constexpr int kMaxChunk = 64;

} // namespace

QList<BatchFailure> renderBatch(const QList<BatchEntry> &entries, ImageFormat format,
                                FolderWriter &writer, const BatchProgress &progress)
{
    const int total = int(entries.size());
    // One slot per entry, each filled by exactly one task, so the tasks share nothing else.
    std::vector<QString> errors(entries.size());
    std::atomic<int> done = 0;

    const auto renderRange = [&](int begin, int end) {
        std::optional<ButtonRenderer> renderer;
        for (int i = begin; i < end; ++i) {
            const BatchEntry &entry = entries[i];
            if (!entry.problem.isEmpty()) {
                errors[i] = entry.problem;
                continue;
            }
            if (!renderer)
                renderer.emplace();
            const QByteArray bytes = renderer->render(entry.templateIndex, entry.text, format);
            if (bytes.isEmpty())
                errors[i] = QStringLiteral("\"%1\" cannot be encoded").arg(entry.name);
            else
                writer.write(entry.name, bytes, &errors[i]);
        }
        done += end - begin;
    };

    const bool drawsAny = std::any_of(entries.cbegin(), entries.cend(),
                                      [](const BatchEntry &e) { return e.problem.isEmpty(); });
    if (drawsAny) {
        // The font and the templates are loaded here, once, before any worker needs them.
        ButtonRenderer().render(0, QString(), format);
    }

    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxThreads));
    const int chunk = std::clamp(total / (pool.maxThreadCount() * 4), 1, kMaxChunk);
    for (int begin = 0; begin < total; begin += chunk) {
        const int end = std::min(total, begin + chunk);
        pool.start([&renderRange, begin, end] { renderRange(begin, end); });
    }
    // About ten updates a second while the workers run.
    int reported = -1;
    for (bool finished = false; !finished;) {
        finished = pool.waitForDone(100);
        const int now = done.load();
        if (progress && now != reported && total > 0) {
            progress(now, total);
            reported = now;
        }
    }

    QList<BatchFailure> failures;
    for (int i = 0; i < total; ++i) {
        if (!errors[i].isEmpty())
            failures.append({entries[i].lineNumber, errors[i]});
    }
    return failures;
}

} // namespace corvane::cli
