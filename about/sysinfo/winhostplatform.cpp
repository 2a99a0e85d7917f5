#include "hostplatform.h"

#include "winplatform.h"

namespace corvane {

namespace {

class WinHostPlatform : public HostPlatform {
public:
    explicit WinHostPlatform(const std::string &title) : m_services(title) {}

    SysInfoPlatform platform() override { return {m_registry, m_codePage, m_services}; }

private:
    WinRegistry m_registry;
    WinAnsiCodePage m_codePage;
    WinServices m_services;
};

} // namespace

// Windows shows its own modal message box, so the caller's is not needed.
std::unique_ptr<HostPlatform> makeHostPlatform(const std::string &title, MessageBoxCallback)
{
    return std::make_unique<WinHostPlatform>(title);
}

} // namespace corvane
