// Starts a program on an X server where nothing else draws and prints, once its first pixels
// reach the screen, "MAP_US PAINT_US RSS_KB": the microseconds from starting it to its first
// window being mapped and to the first drawing after that, and the memory it holds then.
// The probe only sleeps on the X connection meanwhile, so it adds nothing to the program's
// own time; the server reports the drawing (the Damage extension on the root window, which
// covers every window on it) without asking anything of the program.
//
//   first_paint PROGRAM [ARGUMENTS...]
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kTimeoutMs = 20000;

long long nowUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

long rssKb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *status = std::fopen(path, "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(status);
    return kb;
}

int fail(const char *what)
{
    std::fprintf(stderr, "first_paint: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return fail("usage: first_paint PROGRAM [ARGUMENTS...]");

    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return fail("cannot connect to the X server ($DISPLAY)");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present)
        return fail("the X server has no Damage extension");
    std::free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));

    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
    xcb_damage_create(x, xcb_generate_id(x), root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A round trip, so that both are in force before the program starts.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const long long start = nowUs();
    if (const int error = posix_spawn(&pid, argv[1], &quiet, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "first_paint: cannot start %s: %s\n", argv[1], std::strerror(error));
        return 1;
    }

    long long mapped = -1;
    long long painted = -1;
    long rss = -1;
    pollfd connection{xcb_get_file_descriptor(x), POLLIN, 0};
    while (painted < 0) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(x),
                                                                         &std::free);
        if (!event) {
            if (xcb_connection_has_error(x))
                break;
            if (poll(&connection, 1, kTimeoutMs) <= 0 || waitpid(pid, nullptr, WNOHANG) != 0)
                break;
            continue;
        }
        const int type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && mapped < 0) {
            mapped = nowUs();
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY && mapped >= 0) {
            painted = nowUs();
            rss = rssKb(pid); // read before anything else, while the program is as it painted
        }
    }

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(x);
    if (painted < 0)
        return fail(mapped < 0 ? "the program showed no window" : "the program drew nothing");
    std::printf("%lld %lld %ld\n", mapped - start, painted - start, rss);
    return 0;
}
