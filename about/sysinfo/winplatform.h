#pragma once

// The Windows side of the launcher, on advapi32's ANSI registry calls. Built only by a
// Windows compiler (mingw-w64).

#include "sysinfo.h"

#include <string>

namespace corvane {

class WinRegistry : public RegistryApi {
public:
    RegStatus openKey(RegKey root, const std::string &subKey, std::uint32_t options,
                      std::uint32_t access, RegKey &key) override;
    RegStatus queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                         unsigned char *data, std::uint32_t &size) override;
    RegStatus closeKey(RegKey key) override;
};

// The system's ANSI code page, whatever it is at the time of the call.
class WinAnsiCodePage : public AnsiCodePage {
public:
    std::string toAnsi(std::string_view utf8) const override;
    std::string fromAnsi(std::string_view ansi) const override;
};

class WinServices : public SysInfoServices {
public:
    // `title` is the application's title, shown on the message box.
    explicit WinServices(std::string title);

    bool isOrdinaryFile(const std::string &path) override;
    bool startProgram(const std::string &path) override;
    void showMessage(const std::string &message) override;

private:
    std::string m_title;
};

} // namespace corvane
