#pragma once

#include "filesink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <optional>
#include <sys/types.h>

namespace corvane::cli {

// Writes many files into one folder, each replaced whole or left as it was, with no partial
// file left behind. Unlike the editor's one-file writer it keeps the folder open and flushes
// to disk once, in finish(), instead of once per file: a batch spends its time on buttons.
// A name is taken as a plain file name inside the folder; a symbolic link of that name is
// replaced, not followed, so nothing is written outside the folder. A file the user may not
// write is refused, and a replaced file keeps its permissions (and, where the process may
// set them, its owner and group). A regular file that already holds exactly the bytes is
// left in place, its modification time set to now, as a build re-running a batch needs.
class FolderWriter : public FileSink {
public:
    explicit FolderWriter(const QString &folder);
    ~FolderWriter() override;
    FolderWriter(const FolderWriter &) = delete;
    FolderWriter &operator=(const FolderWriter &) = delete;

    // Why the folder cannot be written to, or empty when it can.
    const QString &problem() const { return m_problem; }

    // Safe to call from several threads at once.
    bool write(const QString &name, QByteArrayView bytes, QString *errorMessage) override;

    // Makes everything written so far durable; false when the file system reports an error.
    bool finish(QString *errorMessage);

private:
    QString m_folder;
    QString m_problem;
#ifdef CORVANE_PLATFORM_WINDOWS
    QString m_windowsFolder;
#else
    // A new hidden file in the folder, open for writing; its name in `name`. -1 with errno.
    int createTemporary(QByteArray *name);
    // Whether the file already named `target` settles the write: an empty reason when it
    // holds exactly `bytes` (its time then set to now), why not when it does but is
    // write-protected; nothing when the file is to be written.
    std::optional<QString> settleUnchanged(const QByteArray &target, QByteArrayView bytes) const;
    // Puts the finished temporary `fd` (named `temporary`) in place as `target`, taking a free
    // name or replacing what is there; why not, or empty when done. The temporary is renamed
    // or removed either way.
    QString place(int fd, const QByteArray &temporary, const QByteArray &target,
                  QByteArrayView bytes, bool lookedFirst);
    // Closes and removes the temporary; returns `reason`.
    QString discard(int fd, const QByteArray &temporary, const QString &reason) const;
    // Renames the finished temporary `fd` (named `temporary`) over the `target` that is
    // there, taking a replaced file's owner and mode; why not, or empty when done.
    QString replaceExisting(int fd, const QByteArray &temporary, const QByteArray &target) const;

    int m_fd = -1;
    int m_lockFd = -1; // the run's lock file, locked while the writer lives
    mode_t m_newFileMode = 0644;
    uid_t m_user = 0;
    gid_t m_group = 0;
#endif
    // Temporary names: a random key drawn for each run, so that a run killed before it could
    // tidy up never leaves a name that a later one would meet, and a counter.
    std::atomic<unsigned long long> m_runKey = 0;
    std::atomic<unsigned long> m_created = 0;
    // Whether the last name written was taken already: then the next is looked at first.
    std::atomic<bool> m_namesExist = false;
};

} // namespace corvane::cli
