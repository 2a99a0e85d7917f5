#include "iconvcodepage.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace corvane {

namespace {

// Bytes of the UTF-8 sequence that `lead` starts, so an unmappable character is replaced
// once rather than once per byte.
std::size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

std::string convert(const std::string &from, const std::string &to, std::string_view in,
                    std::string_view replacement, bool inputIsUtf8)
{
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // An unknown character set still passes plain ASCII through.
        std::string out;
        for (const char c : in)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : replacement;
        return out;
    }

    std::string out;
    char chunk[512];
    char *inPos = const_cast<char *>(in.data());
    std::size_t inLeft = in.size();
    while (inLeft > 0) {
        char *outPos = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t result = iconv(cd, &inPos, &inLeft, &outPos, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPos - chunk));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut short at the end): replace it and go on.
        std::size_t skip = inputIsUtf8 ? utf8SequenceLength(static_cast<unsigned char>(*inPos)) : 1;
        if (skip > inLeft)
            skip = inLeft;
        out += replacement;
        inPos += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *outPos = chunk;
    std::size_t outLeft = sizeof chunk;
    iconv(cd, nullptr, nullptr, &outPos, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPos - chunk));
    iconv_close(cd);
    return out;
}

} // namespace

IconvCodePage::IconvCodePage(std::string charset) : m_charset(std::move(charset))
{
    if (m_charset.empty())
        m_charset = nl_langinfo(CODESET);
}

std::string IconvCodePage::toAnsi(std::string_view utf8) const
{
    return convert("UTF-8", m_charset, utf8, "?", true);
}

std::string IconvCodePage::fromAnsi(std::string_view ansi) const
{
    return convert(m_charset, "UTF-8", ansi, "\xEF\xBF\xBD", false);
}

} // namespace corvane
