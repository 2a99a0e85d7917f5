#include "imagefile.h"

#include <QFileInfo>
#include <QSaveFile>

#ifndef CORVANE_PLATFORM_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

bool onReadOnlyFileSystem(const QString &folder)
{
#ifdef CORVANE_PLATFORM_WINDOWS
    Q_UNUSED(folder);
    return false;
#else
    struct statvfs info {};
    return ::statvfs(QFile::encodeName(folder).constData(), &info) == 0 &&
           (info.f_flag & ST_RDONLY) != 0;
#endif
}

// The most likely cause first: the system's own reason is only a last resort.
WriteFailure failureFor(const QString &path, const QString &systemReason, bool diskFull = false)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    WriteProblem problem = WriteProblem::SystemError;
    if (path.isEmpty())
        problem = WriteProblem::EmptyName;
    else if (target.isDir())
        problem = WriteProblem::IsAFolder;
    else if (!folder.exists())
        problem = WriteProblem::FolderMissing;
    else if (!folder.isDir())
        problem = WriteProblem::NotAFolder;
    else if (diskFull)
        problem = WriteProblem::NoSpace;
    // A read-only mount fails the same checks as missing permissions, and more often.
    else if (onReadOnlyFileSystem(folder.filePath()))
        problem = WriteProblem::ReadOnlyFileSystem;
    else if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        problem = WriteProblem::NoPermission;
    return {problem, systemReason};
}

#ifndef CORVANE_PLATFORM_WINDOWS
WriteFailure failureForError(int error)
{
    switch (error) {
    case ENOSPC:
        return {WriteProblem::NoSpace, qt_error_string(error)};
    case EROFS:
        return {WriteProblem::ReadOnlyFileSystem, qt_error_string(error)};
    case EACCES:
    case EPERM:
        return {WriteProblem::NoPermission, qt_error_string(error)};
    default:
        return {WriteProblem::SystemError, qt_error_string(error)};
    }
}

// Writes all of `bytes` to the file `fd` and syncs it to disk: 0, or the error that stopped it.
int writeAndSync(int fd, const QByteArray &bytes)
{
    if (const int error = writeAllBytes(fd, bytes); error != 0)
        return error;
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// A pipe or a character device (a terminal, /dev/null) is written into as it is: renaming a
// new file over it would replace the device itself, for everyone when run as root. Anything
// else that is not a file (a block device, a socket) is refused.
std::optional<WriteFailure> writeInto(const QString &path, mode_t type, const QByteArray &bytes)
{
    if (!S_ISFIFO(type) && !S_ISCHR(type))
        return WriteFailure{WriteProblem::NotAFile, QString()};
    // Opening a pipe that nothing reads from waits for a reader for ever; without blocking
    // it fails at once instead.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(type))
            return WriteFailure{WriteProblem::NoReader, qt_error_string(errno)};
        return failureForError(errno);
    }
    struct stat opened {};
    int error = 0;
    if (::fstat(fd, &opened) != 0)
        error = errno;
    else if (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode))
        error = -1; // swapped for something else since the look
    // Once open, a full pipe is waited on as any writer to a pipe waits.
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    for (qsizetype done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += n;
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == -1)
        return WriteFailure{WriteProblem::NotAFile, QString()};
    if (error != 0)
        return failureForError(error);
    return std::nullopt;
}

// A file built to replace `old` takes its mode, owner and group: a file of the user's that
// root replaces must stay the user's. Only root may give a file away; a member of the file's
// group may still keep that.
bool takeOwnerAndMode(int fd, const struct stat &old)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    // After the owner, which clears the set-user-ID and set-group-ID bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}
#endif

} // namespace

#ifndef CORVANE_PLATFORM_WINDOWS
int writeAllBytes(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}
#endif

std::optional<WriteFailure> replaceFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return failureFor(path, QString());
#ifndef CORVANE_PLATFORM_WINDOWS
    // What the name leads to, through symbolic links as the file written will be.
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    // A loop of links leads nowhere; QSaveFile would give up following it and put a file in
    // place of the link.
    if (!exists && errno == ELOOP)
        return WriteFailure{WriteProblem::SystemError, qt_error_string(ELOOP)};
    // Every look at such a path fails as if nothing were there.
    if (!exists && errno == ENAMETOOLONG)
        return WriteFailure{WriteProblem::NameTooLong, qt_error_string(ENAMETOOLONG)};
    if (exists && !S_ISREG(old.st_mode))
        return writeInto(path, old.st_mode, bytes);
#endif
    QSaveFile file(path);
    // A rename into place needs a writable folder; never fall back to writing in place,
    // which could leave a half-written file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failureFor(path, file.errorString());
#ifndef CORVANE_PLATFORM_WINDOWS
    if (exists && !takeOwnerAndMode(int(file.handle()), old)) {
        const WriteFailure failure = failureForError(errno);
        file.cancelWriting();
        return failure;
    }
#endif
#ifndef CORVANE_PLATFORM_WINDOWS
    // Written and synced here, not through QSaveFile's buffer: a disk that fills part way
    // through the file cuts a write short, and Qt then loses the system's reason ("Unknown
    // error"). The sync makes a file system that finds no room only when it writes the file
    // out say so before the rename, too.
    if (const int error = writeAndSync(int(file.handle()), bytes); error != 0) {
        file.cancelWriting();
        return failureForError(error);
    }
#else
    // QSaveFile buffers, and an error while emptying its buffer inside commit() (a full disk)
    // would not stop the rename; flushing first makes every short write a failure.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Qt tells a full disk by this error alone.
        const bool diskFull = file.error() == QFileDevice::ResourceError;
        const QString reason = file.errorString();
        file.cancelWriting();
        return failureFor(path, reason, diskFull);
    }
#endif
    if (!file.commit())
        return failureFor(path, file.errorString());
    return std::nullopt;
}

std::optional<WriteFailure> replaceImageFile(const QString &path, const QImage &image,
                                             ImageFormat format)
{
    const QByteArray bytes = encodeImage(image, format);
    if (bytes.isEmpty())
        return WriteFailure{WriteProblem::CannotEncode, QString()};
    return replaceFile(path, bytes);
}

} // namespace corvane
