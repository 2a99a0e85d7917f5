#pragma once

// The launcher's platform in this build: Windows' own registry, code page and services in a
// Windows build, the Linux stand-in (linuxplatform.h) otherwise. The build links exactly one
// implementation of makeHostPlatform, so nothing at run time chooses.

#include "sysinfo.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane {

using MessageBoxCallback = std::function<void(const std::string &message)>;

// Owns the registry, the code page and the services the launcher is given.
class HostPlatform {
public:
    virtual ~HostPlatform() = default;
    virtual SysInfoPlatform platform() = 0;
};

// `title` titles Windows' own message box. The Linux stand-in has no box of its own and hands
// the message to `showMessage` (the dialog shows a QMessageBox).
std::unique_ptr<HostPlatform> makeHostPlatform(const std::string &title,
                                               MessageBoxCallback showMessage);

} // namespace corvane
