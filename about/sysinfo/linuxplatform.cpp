#include "linuxplatform.h"

#include "sysinfo.h"

#include <QProcess>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace corvane {

std::string findSystemInformationTool(std::string_view searchPath)
{
    for (const std::string &tool : kHostSysInfoTools) {
        std::size_t begin = 0;
        while (begin <= searchPath.size()) {
            std::size_t end = searchPath.find(':', begin);
            if (end == std::string_view::npos)
                end = searchPath.size();
            const std::filesystem::path folder(searchPath.substr(begin, end - begin));
            begin = end + 1;
            // An empty or relative entry would mean the working directory or a folder below
            // it; a tool is never taken from there.
            if (!folder.is_absolute())
                continue;
            std::error_code error;
            const std::filesystem::path candidate = folder / tool;
            if (std::filesystem::is_regular_file(candidate, error) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
        }
    }
    return {};
}

void startLinuxSystemInformation(std::string_view searchPath, const MessageBoxCallback &showMessage)
{
    const std::string tool = findSystemInformationTool(searchPath);
    // One program and no arguments, never a shell. startDetached runs it in a session of its
    // own (it outlives the editor's terminal) and hands it to init, which collects it, and
    // reports a program that could not be executed.
    if (!tool.empty() && QProcess::startDetached(QString::fromStdString(tool), {}))
        return;
    if (showMessage)
        showMessage(kSysInfoUnavailable);
}

void startHostSystemInformation(const std::string &, const MessageBoxCallback &showMessage)
{
    const char *path = std::getenv("PATH");
    startLinuxSystemInformation(path ? path : "", showMessage);
}

} // namespace corvane
