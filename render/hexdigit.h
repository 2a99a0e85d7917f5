#pragma once

namespace corvane::cli {

// The value of one hexadecimal digit, in either case, or -1 for any other character: a
// colour's #RRGGBB and a URL's %XX alike.
constexpr int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace corvane::cli
