#include "folderwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace corvane::cli {

namespace {

QString failure(const QString &path, int error)
{
    return QStringLiteral("cannot write \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), qt_error_string(error));
}

// 0, or the error that stopped the writing.
int writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
    }
    return 0;
}

} // namespace

FolderWriter::FolderWriter(const QString &folder) : m_folder(folder), m_pid(long(::getpid()))
{
    const QFileInfo info(folder);
    if (!info.exists())
        m_problem = QStringLiteral("output folder \"%1\" does not exist");
    else if (!info.isDir())
        m_problem = QStringLiteral("output folder \"%1\" is not a folder");
    else if (!info.isWritable())
        m_problem = QStringLiteral("output folder \"%1\" cannot be written");
    if (m_problem.isEmpty()) {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            m_problem =
                QStringLiteral("output folder \"%1\" cannot be opened: ") + qt_error_string(errno);
    }
    if (!m_problem.isEmpty())
        m_problem = m_problem.arg(QDir::toNativeSeparators(folder));
}

FolderWriter::~FolderWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWriter::write(const QString &name, QByteArrayView bytes, QString *errorMessage)
{
    const auto fail = [&](int error) {
        if (errorMessage)
            *errorMessage = failure(QDir(m_folder).filePath(name), error);
        return false;
    };
    if (m_fd < 0)
        return fail(EBADF);

    // The file is built under a hidden name and renamed over the target only when complete.
    char temporary[64];
    std::snprintf(temporary, sizeof temporary, ".corvane-button-%ld-%lu.tmp", m_pid,
                  m_written.fetch_add(1));
    const int fd = ::openat(m_fd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    if (const int error = writeAll(fd, bytes); error != 0) {
        ::close(fd);
        ::unlinkat(m_fd, temporary, 0);
        return fail(error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(m_fd, temporary, 0);
        return fail(error);
    }
    if (::renameat(m_fd, temporary, m_fd, QFile::encodeName(name).constData()) != 0) {
        const int error = errno;
        ::unlinkat(m_fd, temporary, 0);
        return fail(error);
    }
    return true;
}

bool FolderWriter::finish(QString *errorMessage)
{
    if (m_fd < 0 || ::syncfs(m_fd) == 0)
        return m_fd >= 0;
    if (errorMessage)
        *errorMessage = QStringLiteral("cannot flush \"%1\" to disk: %2")
                            .arg(QDir::toNativeSeparators(m_folder), qt_error_string(errno));
    return false;
}

} // namespace corvane::cli
