#pragma once

// The Linux side of the launcher: this system has no Windows registry, so a read-only
// stand-in offers the tool's path only when the host has a system information tool.

#include "sysinfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

using MessageBoxCallback = std::function<void(const std::string &message)>;

// Tried in this order; the first one found on the search path wins.
inline const std::vector<std::string> kHostSysInfoTools{"hardinfo", "kinfocenter",
                                                        "gnome-system-monitor"};

// Owns the Linux registry stand-in, the locale's code page and the services. The message
// box is the caller's (the dialog shows a QMessageBox).
class HostPlatform {
public:
    virtual ~HostPlatform() = default;
    virtual SysInfoPlatform platform() = 0;
};

// `searchPath` is a PATH-style list; without one the process's PATH is read at every lookup.
std::unique_ptr<HostPlatform> makeHostPlatform(MessageBoxCallback showMessage,
                                               std::optional<std::string> searchPath = {});

} // namespace corvane
