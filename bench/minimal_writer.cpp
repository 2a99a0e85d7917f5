// The floor for a batch: makes the same files as the renderer, the same safe way (each under a
// hidden temporary name, renamed over its target once complete, one flush of the file system at
// the end), from bytes it already holds, so that what is left is the file system's own cost.
//
//   minimal_writer MANIFEST DATA FOLDER
//
// MANIFEST has one "SIZE NAME" line per file; DATA holds the files' bytes one after the other.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int fail(const char *what, const std::string &name)
{
    std::fprintf(stderr, "minimal_writer: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    return 1;
}

bool readWhole(const char *path, std::string &bytes)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0)
        return false;
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            break;
        if (n > 0)
            done += size_t(n);
    }
    close(fd);
    return done == bytes.size();
}

bool writeAll(int fd, const char *data, size_t left)
{
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: minimal_writer MANIFEST DATA FOLDER\n");
        return 2;
    }
    std::string manifest, data;
    if (!readWhole(argv[1], manifest))
        return fail("cannot read", argv[1]);
    if (!readWhole(argv[2], data))
        return fail("cannot read", argv[2]);
    const int folder = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail("cannot open", argv[3]);

    size_t offset = 0;
    unsigned long count = 0;
    const long pid = long(getpid());
    for (size_t line = 0; line < manifest.size();) {
        size_t end = manifest.find('\n', line);
        if (end == std::string::npos)
            end = manifest.size();
        const std::string entry = manifest.substr(line, end - line);
        line = end + 1;
        const size_t space = entry.find(' ');
        if (space == std::string::npos)
            continue;
        const size_t size = std::stoul(entry.substr(0, space));
        const std::string name = entry.substr(space + 1);
        if (offset + size > data.size()) {
            errno = EINVAL;
            return fail("more bytes named than held for", name);
        }
        char temporary[64];
        std::snprintf(temporary, sizeof temporary, ".minimal-writer-%ld-%lu.tmp", pid, count++);
        const int fd = openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return fail("cannot create a temporary for", name);
        const bool written = writeAll(fd, data.data() + offset, size);
        if (close(fd) != 0 || !written)
            return fail("cannot write", name);
        if (renameat(folder, temporary, folder, name.c_str()) != 0)
            return fail("cannot rename into", name);
        offset += size;
    }
    if (syncfs(folder) != 0)
        return fail("cannot flush", argv[3]);
    close(folder);
    return 0;
}
