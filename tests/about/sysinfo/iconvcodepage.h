#pragma once

#include "sysinfo.h"

#include <string>

namespace corvane {

// Windows' ANSI code page in the tests of the shared rules: any character set iconv knows, by
// name ("CP932"), or the locale's own when the name is empty.
class IconvCodePage : public AnsiCodePage {
public:
    explicit IconvCodePage(std::string charset = {});

    std::string toAnsi(std::string_view utf8) const override;
    std::string fromAnsi(std::string_view ansi) const override;

private:
    std::string m_charset;
};

} // namespace corvane
