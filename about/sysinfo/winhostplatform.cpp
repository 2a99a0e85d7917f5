#include "hostplatform.h"

#include "sysinfo.h"
#include "winplatform.h"

namespace corvane {

// Windows shows its own modal message box, so the caller's is not needed.
void startHostSystemInformation(const std::string &title, const MessageBoxCallback &)
{
    WinRegistry registry;
    WinAnsiCodePage codePage;
    WinServices services(title);
    startSystemInformation({registry, codePage, services});
}

} // namespace corvane
