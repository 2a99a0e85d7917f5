#include "folderwriter.h"

#include "fieldquote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::cli {

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot write %1: %2").arg(quotePath(path), reason);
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

unsigned long long randomKey()
{
    unsigned long long key = 0;
    if (::getrandom(&key, sizeof key, GRND_NONBLOCK) == ssize_t(sizeof key))
        return key;
    // Without the kernel's randomness the clock still differs from run to run.
    return (unsigned long long)(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (unsigned long long)(::getpid()) << 48;
}

} // namespace

FolderWriter::FolderWriter(const QString &folder)
    : m_folder(folder), m_user(::geteuid()), m_group(::getegid()), m_runKey(randomKey())
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    m_newFileMode = 0666 & ~mask;

    const QFileInfo info(folder);
    if (!info.exists())
        m_problem = QStringLiteral("output folder %1 does not exist");
    else if (!info.isDir())
        m_problem = QStringLiteral("output folder %1 is not a folder");
    else if (!info.isWritable())
        m_problem = QStringLiteral("output folder %1 cannot be written");
    if (m_problem.isEmpty()) {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            m_problem =
                QStringLiteral("output folder %1 cannot be opened: ") + qt_error_string(errno);
    }
    if (!m_problem.isEmpty())
        m_problem = m_problem.arg(quotePath(folder));
}

FolderWriter::~FolderWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWriter::createTemporary(QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ".corvane-button-%016llx-%lu.tmp", m_runKey.load(),
                      m_created.fetch_add(1));
        // Private until it is complete; its final mode is set before it takes the name.
        const int fd =
            ::openat(m_fd, buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            *name = buffer;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        // Someone else's file, however unlikely: this run draws another key.
        m_runKey = randomKey();
    }
    errno = EEXIST;
    return -1;
}

bool FolderWriter::write(const QString &name, QByteArrayView bytes, QString *errorMessage)
{
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = failure(QDir(m_folder).filePath(name), reason);
        return false;
    };
    const auto failWith = [&](int error) { return fail(qt_error_string(error)); };
    if (m_fd < 0)
        return failWith(EBADF);

    const QByteArray target = QFile::encodeName(name);
    struct stat old {};
    const bool replacing =
        ::fstatat(m_fd, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // The rename would replace a file that the user could not write: the editor and a
    // single button refuse that, and so does a batch.
    if (replacing && ::faccessat(m_fd, target.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM))
        return fail(QStringLiteral("the file is write-protected"));

    // The file is built under a hidden name and renamed over the target only when complete.
    QByteArray temporary;
    const int fd = createTemporary(&temporary);
    if (fd < 0)
        return failWith(errno);
    const auto drop = [&](int error) {
        ::close(fd);
        ::unlinkat(m_fd, temporary.constData(), 0);
        return failWith(error);
    };
    if (const int error = writeAll(fd, bytes); error != 0)
        return drop(error);
    if (replacing && (old.st_uid != m_user || old.st_gid != m_group)) {
        // Only root may give a file away; a member of the file's group may still keep it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    if (::fchmod(fd, replacing ? old.st_mode & 07777 : m_newFileMode) != 0)
        return drop(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(m_fd, temporary.constData(), 0);
        return failWith(error);
    }
    if (::renameat(m_fd, temporary.constData(), m_fd, target.constData()) != 0) {
        const int error = errno;
        ::unlinkat(m_fd, temporary.constData(), 0);
        return failWith(error);
    }
    return true;
}

bool FolderWriter::finish(QString *errorMessage)
{
    if (m_fd < 0 || ::syncfs(m_fd) == 0)
        return m_fd >= 0;
    if (errorMessage)
        *errorMessage = QStringLiteral("cannot flush %1 to disk: %2")
                            .arg(quotePath(m_folder), qt_error_string(errno));
    return false;
}

} // namespace corvane::cli
