#include "folderwriter.h"

#include "fieldquote.h"
#include "imagefile.h"
#include "outputfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvane::cli {

namespace {

unsigned long long randomKey()
{
    unsigned long long key = 0;
    if (::getrandom(&key, sizeof key, GRND_NONBLOCK) == ssize_t(sizeof key))
        return key;
    // Without the kernel's randomness the clock still differs from run to run.
    return (unsigned long long)(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (unsigned long long)(::getpid()) << 48;
}

// A run's temporaries carry a random key of its own, and for as long as the run lasts it holds
// a lock on a file of that key beside them. The kernel drops the lock when the process ends,
// however it ends and whatever process-id namespace it runs in, so a later run can tell the
// leftovers of a run killed outright (SIGKILL, a power cut) from the files of one still going.
constexpr char kTemporaryPattern[] = ".corvane-button-%016llx-%lu.tmp";
constexpr char kLockPattern[] = ".corvane-button-%016llx.lock";
constexpr char kNamePrefix[] = ".corvane-button-";
constexpr int kKeyDigits = 16;

// A name as the writer makes it: a run's lock file, or one of its temporaries.
struct RunFileName {
    unsigned long long key = 0;
    bool isLock = false;
};

// What `name` is among the names the writer makes, exactly as it writes them (lower-case hex,
// no sign, no leading zeros in the count, no value past its type): any other name may be
// someone else's file and is never touched.
std::optional<RunFileName> parseRunFileName(const char *name)
{
    const std::size_t prefix = sizeof kNamePrefix - 1;
    if (std::strncmp(name, kNamePrefix, prefix) != 0)
        return std::nullopt;
    const char *p = name + prefix;
    RunFileName parsed;
    for (int i = 0; i < kKeyDigits; ++i, ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        parsed.key = parsed.key << 4 | unsigned(digit);
    }
    char again[96];
    if (std::strcmp(p, ".lock") == 0) {
        parsed.isLock = true;
        std::snprintf(again, sizeof again, kLockPattern, parsed.key);
    } else {
        if (*p++ != '-')
            return std::nullopt;
        unsigned long count = 0;
        // A count past the type's largest wraps round, and is then refused below.
        for (; *p >= '0' && *p <= '9'; ++p)
            count = count * 10 + unsigned(*p - '0');
        std::snprintf(again, sizeof again, kTemporaryPattern, parsed.key, count);
    }
    // Written again from the values, it must be the very name: that refuses leading zeros.
    if (std::strcmp(again, name) != 0)
        return std::nullopt;
    return parsed;
}

// Whether `fd`, opened as `name` in `folder`, is still what that name leads to.
bool stillNamed(int folder, const char *name, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes from `folder` what runs that have ended left behind: only files of this user, only
// under the writer's own names, and only of a run whose lock file is there and free, which
// proves that no process holds it. Temporaries without their lock file are left alone.
void removeAbandonedTemporaries(int folder, unsigned long long ownKey)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    std::map<unsigned long long, std::vector<std::string>> temporaries;
    std::vector<unsigned long long> locks;
    while (const dirent *entry = ::readdir(entries)) {
        const std::optional<RunFileName> name = parseRunFileName(entry->d_name);
        if (!name || name->key == ownKey)
            continue;
        if (name->isLock)
            locks.push_back(name->key);
        else
            temporaries[name->key].emplace_back(entry->d_name);
    }
    ::closedir(entries);

    const uid_t user = ::geteuid();
    const auto ownFile = [&](const char *name) {
        struct stat info {};
        return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
               info.st_uid == user;
    };
    for (const unsigned long long key : locks) {
        char lockName[64];
        std::snprintf(lockName, sizeof lockName, kLockPattern, key);
        if (!ownFile(lockName))
            continue;
        const int lock = ::openat(folder, lockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock < 0)
            continue;
        // Held while the files go, so that the lock file is removed last: a cleanup cut
        // short leaves the lock file for the next one.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && stillNamed(folder, lockName, lock)) {
            if (const auto left = temporaries.find(key); left != temporaries.end()) {
                for (const std::string &name : left->second) {
                    if (ownFile(name.c_str()))
                        ::unlinkat(folder, name.c_str(), 0);
                }
            }
            ::unlinkat(folder, lockName, 0);
        }
        ::close(lock);
    }
}

// Makes and locks this run's lock file in `folder`, drawing keys until one is free; the
// lock file's descriptor, with its key in `key`, or -1 when the folder takes no new file
// (the writes will then say why). A file system without locks keeps the lock file all the
// same: its name alone keeps every cleanup away from the run's temporaries.
int claimRunLock(int folder, unsigned long long *key)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, kLockPattern, *key);
        const int fd =
            ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd >= 0) {
            // A cleanup may have found the file before the lock: then it holds the lock, or
            // has removed the name, and the run takes another key.
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if ((locked || errno != EWOULDBLOCK) && stillNamed(folder, name, fd))
                return fd;
            ::close(fd);
        }
        *key = randomKey();
    }
    return -1;
}

const QString kWriteProtected = QStringLiteral("the file is write-protected");

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot write %1: %2").arg(quotePath(path), reason);
}

// The mode a new file gets: read where the kernel shows it, since setting the mask to read it
// would race with any thread creating a file meanwhile.
mode_t newFileMode()
{
    mode_t mask = 022;
    if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// What write() finds under a name before it writes anything.
enum class Existing { Other, Refreshed, WriteProtected };

// Whether `name` is a regular file holding exactly `bytes`: then its modification time is set
// to now, so that build tools see it as fresh, and it stays as it is. Anything else, or a time
// that cannot be set, is Other and left to the usual replacement.
Existing refreshIfUnchanged(int folder, const QByteArray &name, QByteArrayView bytes)
{
    // A look before opening, so that no device or pipe of that name is ever opened.
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_size != bytes.size())
        return Existing::Other;
    const int fd =
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Existing::Other;
    // One byte more than expected tells a file that grew since the look.
    QByteArray held(bytes.size() + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < held.size()) {
        const ssize_t n = ::read(fd, held.data() + got, size_t(held.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    Existing result = Existing::Other;
    if (got == bytes.size() && QByteArrayView(held.constData(), got) == bytes) {
        if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM || errno == EROFS))
            result = Existing::WriteProtected;
        else if (::futimens(fd, nullptr) == 0)
            result = Existing::Refreshed;
    }
    ::close(fd);
    return result;
}

} // namespace

FolderWriter::FolderWriter(const QString &folder)
    : m_folder(folder), m_newFileMode(newFileMode()), m_user(::geteuid()), m_group(::getegid()),
      m_runKey(randomKey())
{
    m_problem = outputFolderProblem(folder);
    if (m_problem.isEmpty()) {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            m_problem = QStringLiteral("output folder %1 cannot be opened: %2")
                            .arg(quotePath(folder), qt_error_string(errno));
    }
    if (m_fd >= 0) {
        unsigned long long key = m_runKey;
        m_lockFd = claimRunLock(m_fd, &key);
        m_runKey = key;
        removeAbandonedTemporaries(m_fd, key);
    }
}

FolderWriter::~FolderWriter()
{
    if (m_lockFd >= 0) {
        // Every temporary of the run is gone by now; the lock goes last.
        char name[64];
        std::snprintf(name, sizeof name, kLockPattern, m_runKey.load());
        ::unlinkat(m_fd, name, 0);
        ::close(m_lockFd);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWriter::createTemporary(QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, kTemporaryPattern, m_runKey.load(),
                      m_created.fetch_add(1));
        const int fd =
            ::openat(m_fd, buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            *name = buffer;
            return fd;
        }
        // Someone else's file of that name, however unlikely: the next count is free. The key
        // stays, as the run's lock covers that key alone.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

std::optional<QString> FolderWriter::settleUnchanged(const QByteArray &target,
                                                     QByteArrayView bytes) const
{
    switch (refreshIfUnchanged(m_fd, target, bytes)) {
    case Existing::Refreshed:
        return QString();
    case Existing::WriteProtected:
        return kWriteProtected;
    case Existing::Other:
        break;
    }
    return std::nullopt;
}

QString FolderWriter::discard(int fd, const QByteArray &temporary, const QString &reason) const
{
    ::close(fd);
    ::unlinkat(m_fd, temporary.constData(), 0);
    return reason;
}

QString FolderWriter::replaceExisting(int fd, const QByteArray &temporary,
                                      const QByteArray &target) const
{
    struct stat old {};
    const bool exists = ::fstatat(m_fd, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const bool replacing = exists && S_ISREG(old.st_mode);
    // A device, a FIFO or a socket is never replaced by a file, nor written into: a batch
    // writes files. (A symbolic link is replaced, not followed.)
    if (exists && !replacing && !S_ISLNK(old.st_mode))
        return S_ISDIR(old.st_mode)
                   ? QStringLiteral("a folder has that name")
                   : QStringLiteral("it is not a regular file (a device, FIFO or socket) and "
                                    "is left as it is");
    // The rename would replace a file that the user could not write: the editor and a
    // single button refuse that, and so does a batch.
    if (replacing && ::faccessat(m_fd, target.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return kWriteProtected;
    if (replacing && (old.st_uid != m_user || old.st_gid != m_group)) {
        // Only root may give a file away; a member of the file's group may still keep it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    if (::fchmod(fd, replacing ? old.st_mode & 07777 : m_newFileMode) != 0 ||
        ::renameat(m_fd, temporary.constData(), m_fd, target.constData()) != 0)
        return qt_error_string(errno);
    return {};
}

QString FolderWriter::place(int fd, const QByteArray &temporary, const QByteArray &target,
                            QByteArrayView bytes, bool lookedFirst)
{
    const auto closeAfterwards = [fd](bool modeSet) {
        const int error = errno;
        if (::close(fd) != 0)
            return qt_error_string(errno);
        return modeSet ? QString() : qt_error_string(error);
    };
    // Taking a free name needs no look at what is there.
    if (::renameat2(m_fd, temporary.constData(), m_fd, target.constData(), RENAME_NOREPLACE) == 0) {
        m_namesExist.store(false, std::memory_order_relaxed);
        return closeAfterwards(::fchmod(fd, m_newFileMode) == 0);
    }
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
        return discard(fd, temporary, qt_error_string(errno));
    m_namesExist.store(true, std::memory_order_relaxed);
    if (!lookedFirst) {
        if (const std::optional<QString> settled = settleUnchanged(target, bytes))
            return discard(fd, temporary, *settled);
    }
    if (const QString problem = replaceExisting(fd, temporary, target); !problem.isEmpty())
        return discard(fd, temporary, problem);
    return closeAfterwards(true);
}

bool FolderWriter::write(const QString &name, QByteArrayView bytes, QString *errorMessage)
{
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = failure(QDir(m_folder).filePath(name), reason);
        return false;
    };
    if (m_fd < 0)
        return fail(qt_error_string(EBADF));

    // A re-run mostly finds its files as it left them, and replacing one with the same bytes
    // would have the file system write it out again. Files come in runs of new ones or of
    // existing ones, so the last write tells whether a look first is likely to pay: a look at
    // a free name costs as much again while another writer holds the folder.
    const QByteArray target = QFile::encodeName(name);
    const bool lookedFirst = m_namesExist.load(std::memory_order_relaxed);
    if (lookedFirst) {
        if (const std::optional<QString> settled = settleUnchanged(target, bytes))
            return settled->isEmpty() || fail(*settled);
    }

    // The file is built under a hidden name, private until it has its final mode, and
    // renamed over the target only when complete.
    QByteArray temporary;
    const int fd = createTemporary(&temporary);
    if (fd < 0)
        return fail(qt_error_string(errno));
    if (const int error = writeAllBytes(fd, bytes); error != 0)
        return fail(discard(fd, temporary, qt_error_string(error)));
    const QString problem = place(fd, temporary, target, bytes, lookedFirst);
    return problem.isEmpty() || fail(problem);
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
