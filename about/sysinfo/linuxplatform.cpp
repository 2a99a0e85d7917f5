#include "linuxplatform.h"

#include "iconvcodepage.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace corvane {

namespace {

constexpr RegStatus kErrorInvalidHandle = 6;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Registry names compare without regard to case, as on Windows.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string findTool(const std::string &searchPath)
{
    for (const std::string &tool : kHostSysInfoTools) {
        std::size_t begin = 0;
        while (begin <= searchPath.size()) {
            std::size_t end = searchPath.find(':', begin);
            if (end == std::string::npos)
                end = searchPath.size();
            const std::string dir = searchPath.substr(begin, end - begin);
            begin = end + 1;
            // An empty or relative entry would mean the working directory or a folder below
            // it; a tool is never taken from there.
            const std::filesystem::path folder(dir);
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

// Holds the one value the launcher asks for first, and only while a tool is installed; the
// folder entry never exists here.
class HostRegistry : public RegistryApi {
public:
    explicit HostRegistry(std::optional<std::string> searchPath)
        : m_searchPath(std::move(searchPath))
    {
    }

    RegStatus openKey(RegKey root, const std::string &subKey, std::uint32_t, std::uint32_t,
                      RegKey &key) override
    {
        if (root != kHkeyLocalMachine || !equalsIgnoringCase(subKey, kMsinfoKey))
            return kErrorFileNotFound;
        std::string path;
        if (m_searchPath) {
            path = findTool(*m_searchPath);
        } else if (const char *env = std::getenv("PATH")) {
            path = findTool(env);
        }
        if (path.empty())
            return kErrorFileNotFound;
        key = ++m_lastHandle;
        m_open.emplace(key, std::move(path));
        return kErrorSuccess;
    }

    RegStatus queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                         unsigned char *data, std::uint32_t &size) override
    {
        const auto it = m_open.find(key);
        if (it == m_open.end())
            return kErrorInvalidHandle;
        if (!equalsIgnoringCase(valueName, kMsinfoValue))
            return kErrorFileNotFound;
        const std::string &path = it->second;
        const auto needed = static_cast<std::uint32_t>(path.size() + 1);
        type = kRegSz;
        if (needed > size) {
            size = needed;
            return kErrorMoreData;
        }
        std::copy(path.begin(), path.end(), data);
        data[path.size()] = 0;
        size = needed;
        return kErrorSuccess;
    }

    RegStatus closeKey(RegKey key) override
    {
        return m_open.erase(key) ? kErrorSuccess : kErrorInvalidHandle;
    }

private:
    std::optional<std::string> m_searchPath;
    std::map<RegKey, std::string> m_open;
    RegKey m_lastHandle = 0;
};

class HostServices : public SysInfoServices {
public:
    explicit HostServices(MessageBoxCallback showMessage) : m_showMessage(std::move(showMessage)) {}

    bool isOrdinaryFile(const std::string &path) override
    {
        if (path.empty() || path.find('\0') != std::string::npos)
            return false;
        const std::filesystem::path file(path);
        // A leading dot is what hides a file here.
        if (file.filename().string().starts_with('.'))
            return false;
        std::error_code error;
        return std::filesystem::is_regular_file(file, error);
    }

    bool startProgram(const std::string &path) override
    {
        if (path.empty() || path.find('\0') != std::string::npos)
            return false;
        // One program and no arguments, never a shell, so the value cannot add a command.
        // glibc's posix_spawn reports a program that could not be executed, so a missing or
        // unexecutable file is refused here. The tool gets a session of its own, so that it
        // outlives the dialog's terminal.
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) != 0)
            return false;
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        std::string program = path;
        char *argv[] = {program.data(), nullptr};
        pid_t child = 0;
        const int error = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        if (error != 0)
            return false;
        // The tool runs as long as it likes; a thread of its own collects its exit status,
        // so that it leaves no zombie behind while the editor runs.
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

    void showMessage(const std::string &message) override
    {
        if (m_showMessage)
            m_showMessage(message);
    }

private:
    MessageBoxCallback m_showMessage;
};

class HostPlatformImpl : public HostPlatform {
public:
    HostPlatformImpl(MessageBoxCallback showMessage, std::optional<std::string> searchPath)
        : m_registry(std::move(searchPath)), m_services(std::move(showMessage))
    {
    }

    SysInfoPlatform platform() override { return {m_registry, m_codePage, m_services}; }

private:
    IconvCodePage m_codePage;
    HostRegistry m_registry;
    HostServices m_services;
};

} // namespace

std::unique_ptr<HostPlatform> makeLinuxPlatform(MessageBoxCallback showMessage,
                                                std::optional<std::string> searchPath)
{
    return std::make_unique<HostPlatformImpl>(std::move(showMessage), std::move(searchPath));
}

std::unique_ptr<HostPlatform> makeHostPlatform(const std::string &, MessageBoxCallback showMessage)
{
    return makeLinuxPlatform(std::move(showMessage));
}

} // namespace corvane
