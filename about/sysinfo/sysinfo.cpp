#include "sysinfo.h"

#include <array>

namespace corvane {

namespace {

// Closes the key on every way out of readRegistryValue once it has been opened.
class OpenKey {
public:
    OpenKey(RegistryApi &registry, RegKey key) : m_registry(registry), m_key(key) {}
    ~OpenKey() { m_registry.closeKey(m_key); }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

private:
    RegistryApi &m_registry;
    RegKey m_key;
};

std::string dwordText(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "&h";
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
        const auto byte = static_cast<unsigned char>(*it);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

} // namespace

bool readRegistryValue(RegistryApi &registry, const AnsiCodePage &codePage, RegKey root,
                       const std::string &keyName, const std::string &valueName, std::string &value)
{
    RegKey key = 0;
    if (registry.openKey(root, codePage.toAnsi(keyName), 0, kKeyRead, key) != kErrorSuccess) {
        value.clear();
        return false;
    }
    const OpenKey closer(registry, key);

    std::array<unsigned char, kValueBufferSize> buffer{};
    std::uint32_t size = kValueBufferSize;
    std::uint32_t type = kRegNone;
    const RegStatus status =
        registry.queryValue(key, codePage.toAnsi(valueName), type, buffer.data(), size);
    // A size beyond the buffer cannot be honest data; read nothing past the buffer.
    if (status != kErrorSuccess || size > buffer.size()) {
        value.clear();
        return false;
    }

    std::string_view kept(reinterpret_cast<const char *>(buffer.data()), size);
    if (!kept.empty() && kept.back() == '\0')
        kept.remove_suffix(1);

    if (type == kRegSz)
        value = codePage.fromAnsi(kept);
    else if (type == kRegDword)
        value = dwordText(kept);
    return true;
}

namespace {

// The first entry names the program itself and is trusted as it stands; the second names a
// folder, which must hold the program.
bool startTool(const SysInfoPlatform &platform)
{
    std::string toolPath;
    if (!readRegistryValue(platform.registry, platform.codePage, kHkeyLocalMachine, kMsinfoKey,
                           kMsinfoValue, toolPath)) {
        if (!readRegistryValue(platform.registry, platform.codePage, kHkeyLocalMachine,
                               kMsinfoLocationKey, kMsinfoLocationValue, toolPath))
            return false;
        if (!platform.services.isOrdinaryFile(toolPath + kMsinfoFileName))
            return false;
        toolPath += kMsinfoFileName;
    }
    return platform.services.startProgram(toolPath);
}

} // namespace

void startSystemInformation(const SysInfoPlatform &platform)
{
    bool started = false;
    try {
        started = startTool(platform);
    } catch (...) {
        // A failure raised in any step ends in the same message as any other.
    }
    if (!started)
        platform.services.showMessage(kSysInfoUnavailable);
}

} // namespace corvane
