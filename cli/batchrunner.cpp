#include "batchrunner.h"

#include "folderwriter.h"

#include <QHash>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace corvane::cli {

namespace {

// Writing a file costs more than composing a button, so the calling thread composes and a few
// workers write, in runs of neighbouring buttons to keep the handing over cheap.
constexpr int kWriterThreads = 2;
constexpr int kButtonsPerRun = 16;
constexpr int kMaxPendingRuns = 32; // about 2.5 MB of encoded buttons

struct EncodedButton {
    int entry;
    QByteArray bytes;
};

} // namespace

QList<BatchFailure> renderBatch(const QList<BatchEntry> &entries, ImageFormat format,
                                FolderWriter &writer, const BatchProgress &progress)
{
    const int total = int(entries.size());
    // One slot per entry, each filled by exactly one thread, so the threads share nothing else.
    std::vector<QString> errors(entries.size());
    std::atomic<int> done = 0;
    QSemaphore room(kMaxPendingRuns);
    QThreadPool pool;
    pool.setMaxThreadCount(kWriterThreads);

    std::vector<EncodedButton> run;
    const auto handOver = [&] {
        if (run.empty())
            return;
        room.acquire();
        pool.start([&, buttons = std::move(run)] {
            for (const EncodedButton &button : buttons)
                writer.write(entries[button.entry].name, button.bytes, &errors[button.entry]);
            done += int(buttons.size());
            room.release();
        });
        run = {};
    };

    // About a hundred updates however long the list is.
    const int progressStep = std::max(1, total / 100);
    int reported = 0;
    const auto report = [&] {
        const int now = done.load();
        if (progress && now != reported && (now - reported >= progressStep || now == total)) {
            reported = now;
            progress(now, total);
        }
    };

    // Two writers may finish out of order, so of several good lines with one name only the
    // last is drawn: the file ends up as writing the lines in order would leave it.
    QHash<QString, int> lastWithName;
    for (int i = 0; i < total; ++i) {
        if (entries[i].problem.isEmpty())
            lastWithName.insert(entries[i].name, i);
    }

    std::optional<ButtonRenderer> renderer; // the font loads only when a button is drawn
    for (int i = 0; i < total; ++i) {
        const BatchEntry &entry = entries[i];
        if (!entry.problem.isEmpty()) {
            errors[i] = entry.problem;
            ++done;
            continue;
        }
        if (lastWithName.value(entry.name) != i) {
            ++done;
            continue;
        }
        if (!renderer)
            renderer.emplace();
        QByteArray bytes = renderer->render(entry.templateIndex, entry.text, format);
        if (bytes.isEmpty()) {
            errors[i] = QStringLiteral("\"%1\" cannot be encoded").arg(entry.name);
            ++done;
            continue;
        }
        run.push_back({i, std::move(bytes)});
        if (int(run.size()) == kButtonsPerRun) {
            handOver();
            report();
        }
    }
    handOver();
    while (!pool.waitForDone(100))
        report();
    report();

    QList<BatchFailure> failures;
    for (int i = 0; i < total; ++i) {
        if (!errors[i].isEmpty())
            failures.append({entries[i].lineNumber, errors[i]});
    }
    return failures;
}

} // namespace corvane::cli
