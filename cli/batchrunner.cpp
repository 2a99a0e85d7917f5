#include "batchrunner.h"

#include "folderwriter.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <optional>
#include <vector>

namespace corvane::cli {

namespace {

constexpr int kWriterThreads = 2;
// Encoded buttons waiting for a writer, at about 5 KB each.
constexpr int kMaxPendingWrites = 256;

} // namespace

QList<BatchFailure> renderBatch(const QList<BatchEntry> &entries, ImageFormat format,
                                FolderWriter &writer, const BatchProgress &progress)
{
    const int total = int(entries.size());
    // One slot per entry, each written by exactly one task, so the workers share nothing.
    std::vector<QString> errors(entries.size());
    std::atomic<int> done = 0;
    QSemaphore room(kMaxPendingWrites);
    QThreadPool pool;
    pool.setMaxThreadCount(kWriterThreads);
    // About a hundred updates whatever the length.
    const int progressStep = std::max(1, total / 100);
    int reported = 0;
    const auto report = [&](int finished) {
        if (progress && (finished - reported >= progressStep || finished == total) &&
            finished != reported) {
            reported = finished;
            progress(finished, total);
        }
    };

    std::optional<ButtonRenderer> renderer; // the font loads only when a button is drawn
    for (int i = 0; i < total; ++i) {
        const BatchEntry &entry = entries[i];
        if (!entry.problem.isEmpty()) {
            errors[i] = entry.problem;
            ++done;
        } else {
            if (!renderer)
                renderer.emplace();
            QByteArray bytes = renderer->render(entry.templateIndex, entry.text, format);
            if (bytes.isEmpty()) {
                errors[i] = QStringLiteral("\"%1\" cannot be encoded").arg(entry.name);
                ++done;
            } else {
                room.acquire();
                pool.start([&, i, name = entry.name, bytes = std::move(bytes)] {
                    writer.write(name, bytes, &errors[i]);
                    ++done;
                    room.release();
                });
            }
        }
        report(done.load());
    }
    pool.waitForDone();
    report(done.load());

    QList<BatchFailure> failures;
    for (int i = 0; i < total; ++i) {
        if (!errors[i].isEmpty())
            failures.append({entries[i].lineNumber, errors[i]});
    }
    return failures;
}

} // namespace corvane::cli
