#include "backgroundstart.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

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

} // namespace

BackgroundStart::BackgroundStart(void (*part)())
{
    if (std::getenv("DESKTOP_STARTUP_ID"))
        runInCLocale(part);
    else
        m_thread = std::jthread(runInCLocale, part);
}

void BackgroundStart::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace corvane
