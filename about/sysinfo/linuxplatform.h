#pragma once

// The launcher on Linux: this system has no registry to name its information tool, so the
// first of a few well-known tools on the search path is started instead.

#include "hostplatform.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Tried in this order; the first one found on the search path wins.
inline const std::vector<std::string> kHostSysInfoTools{"hardinfo", "kinfocenter",
                                                        "gnome-system-monitor"};

// The full path of the first tool of kHostSysInfoTools that is an executable file in an
// absolute folder of `searchPath` (a PATH-style list), or empty.
std::string findSystemInformationTool(std::string_view searchPath);

// Starts the first tool found on `searchPath` in a session of its own, collected when it
// ends, or hands the specified message to `showMessage`.
void startLinuxSystemInformation(std::string_view searchPath,
                                 const MessageBoxCallback &showMessage);

} // namespace corvane
