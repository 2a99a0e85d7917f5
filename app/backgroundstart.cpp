#include "backgroundstart.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <pthread.h>
#include <sched.h>

namespace corvane {

namespace {

// A locale of the thread's own: setlocale() on another thread then changes nothing under
// the part (fontconfig, for one, reads its numbers by the locale's decimal point).
void runInCLocale(void (*part)())
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t before = c ? uselocale(c) : locale_t(nullptr);
    part();
    if (c) {
        uselocale(before);
        freelocale(c);
    }
}

// A new thread starts on its creator's processor and can wait there for milliseconds until
// the scheduler moves it; any other processor lets it start at once.
void moveOffThisProcessor(pthread_t thread)
{
    cpu_set_t allowed;
    if (pthread_getaffinity_np(thread, sizeof allowed, &allowed) != 0)
        return;
    const int here = sched_getcpu();
    if (here < 0 || !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(here, &allowed);
    pthread_setaffinity_np(thread, sizeof allowed, &allowed);
}

} // namespace

BackgroundStart::BackgroundStart(void (*part)())
{
    if (std::getenv("DESKTOP_STARTUP_ID")) {
        runInCLocale(part);
        return;
    }
    m_thread = std::jthread(runInCLocale, part);
    moveOffThisProcessor(m_thread.native_handle());
}

void BackgroundStart::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace corvane
