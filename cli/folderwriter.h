#pragma once

#include <QByteArrayView>
#include <QString>

#include <atomic>

namespace corvane::cli {

// Writes many files into one folder, each replaced whole or left as it was, with no partial
// file left behind. Unlike the editor's one-file writer it keeps the folder open and flushes
// to disk once, in finish(), instead of once per file: a batch spends its time on buttons.
// A name is taken as a plain file name inside the folder; a symbolic link of that name is
// replaced, not followed, so nothing is written outside the folder.
class FolderWriter {
public:
    explicit FolderWriter(const QString &folder);
    ~FolderWriter();
    FolderWriter(const FolderWriter &) = delete;
    FolderWriter &operator=(const FolderWriter &) = delete;

    // Why the folder cannot be written to, or empty when it can.
    const QString &problem() const { return m_problem; }

    // Safe to call from several threads at once.
    bool write(const QString &name, QByteArrayView bytes, QString *errorMessage);

    // Makes everything written so far durable; false when the file system reports an error.
    bool finish(QString *errorMessage);

private:
    QString m_folder;
    QString m_problem;
    int m_fd = -1;
    long m_pid = 0;
    std::atomic<unsigned long> m_written = 0;
};

} // namespace corvane::cli
