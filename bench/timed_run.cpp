// Runs one command and prints "MICROSECONDS MAX_RSS_KB" on standard output: the wall time from
// starting it to its end, and the most memory it held. The command's own standard output goes
// to /dev/null; its errors stay visible. Exits with the command's status. Waiting costs the
// command nothing, unlike a shell that forks a clock before and after it.
//
//   timed_run COMMAND [ARGUMENTS...]
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

long long nowUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: timed_run COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const long long start = nowUs();
    if (const int error = posix_spawnp(&pid, argv[1], &quiet, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "timed_run: cannot start %s: %s\n", argv[1], std::strerror(error));
        return 127;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("timed_run: wait4");
        return 127;
    }
    const long long elapsed = nowUs() - start;
    std::printf("%lld %ld\n", elapsed, usage.ru_maxrss);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "timed_run: %s ended by signal %d\n", argv[1], WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
