#include "iconvcodepage.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace corvane {

namespace {

// Bytes of the (possibly broken) UTF-8 sequence at the start of `in`, so that an unmappable
// character is replaced once rather than once per byte.
std::size_t utf8SequenceLength(std::string_view in)
{
    const auto lead = static_cast<unsigned char>(in.front());
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    std::size_t n = 1;
    while (n < length && n < in.size() && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

std::string convert(const std::string &from, const std::string &to, std::string_view in,
                    std::string_view replacement, bool inputIsUtf8)
{
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // An unknown character set still passes plain ASCII through.
        std::string out;
        for (std::size_t i = 0; i < in.size();) {
            const auto byte = static_cast<unsigned char>(in[i]);
            if (byte < 0x80) {
                out += char(byte);
                ++i;
                continue;
            }
            out += replacement;
            i += inputIsUtf8 ? utf8SequenceLength(in.substr(i)) : 1;
        }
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
        const std::size_t skip = inputIsUtf8 ? utf8SequenceLength({inPos, inLeft}) : 1;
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
