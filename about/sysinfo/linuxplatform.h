#pragma once

// The Linux side of the launcher: this system has no Windows registry, so a read-only
// stand-in offers the tool's path only when the host has a system information tool.

#include "hostplatform.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Tried in this order; the first one found on the search path wins.
inline const std::vector<std::string> kHostSysInfoTools{"hardinfo", "kinfocenter",
                                                        "gnome-system-monitor"};

// The Linux registry stand-in, the locale's code page and the services; the message box is
// the caller's. `searchPath` is a PATH-style list; without one the process's PATH is read at
// every lookup.
std::unique_ptr<HostPlatform> makeLinuxPlatform(MessageBoxCallback showMessage,
                                                std::optional<std::string> searchPath = {});

} // namespace corvane
