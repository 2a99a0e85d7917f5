#pragma once

// The launcher in this build: Windows' own registry, code page and services in a Windows
// build (winhostplatform.cpp), the host's own tools otherwise (linuxplatform.cpp). The build
// links exactly one implementation, so nothing at run time chooses.

#include <functional>
#include <string>

namespace corvane {

using MessageBoxCallback = std::function<void(const std::string &message)>;

// Starts the system information tool, or tells the user that it is unavailable. `title`
// titles Windows' own message box; elsewhere the message goes to `showMessage` (the dialog
// shows a QMessageBox).
void startHostSystemInformation(const std::string &title, const MessageBoxCallback &showMessage);

} // namespace corvane
