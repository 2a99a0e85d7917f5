/*
 * Turns option text into colours, scales and formats, and applies the resulting options when a
 * button is encoded. The parsers return nothing for malformed or out-of-range input, leaving the
 * message to the caller.
 */
#include "renderoptions.h"

#include "hexdigit.h"
#include "scaledimage.h"

namespace corvane::cli {

ButtonColours resolveColours(const ColourChoice &line, const ColourChoice &commandLine)
{
    // Each colour falls back on its own. With neither source giving one, the bar stays unset while
    // the text becomes opaque black.
    return {line.bar ? line.bar : commandLine.bar,
            line.text.value_or(commandLine.text.value_or(qRgb(0, 0, 0)))};
}

ImageFormat formatForName(QStringView name)
{
    return name.endsWith(u".png", Qt::CaseInsensitive) ? ImageFormat::Png : kDefaultFormat;
}

std::optional<QRgb> parseColour(QStringView text)
{
    // Exactly this form: QColor would also take names, #RGB and #AARRGGBB.
    if (text.size() != 7 || text[0] != u'#')
        return std::nullopt;
    int channels[3];
    for (int c = 0; c < 3; ++c) {
        const int high = hexDigit(text[1 + 2 * c].unicode()),
                  low = hexDigit(text[2 + 2 * c].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        // In "#1E90FF" the first pair gives 1 * 16 + 14 = 30 for red.
        channels[c] = high * 16 + low;
    }
    return qRgb(channels[0], channels[1], channels[2]);
}

std::optional<int> parseWholeNumber(QStringView text, int largest)
{
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so a long run of digits stops early instead of overflowing:
        // with a limit of 16, "170" is refused at 17.
        if (value > largest)
            return std::nullopt;
    }
    return value;
}

std::optional<int> parseScale(QStringView text)
{
    const std::optional<int> scale = parseWholeNumber(text, kMaxScale);
    // parseWholeNumber accepts 0, which is no usable enlargement, so it is refused here.
    return scale && *scale >= 1 ? scale : std::nullopt;
}

QByteArray encodeButton(const PictureBox &box, const RenderOptions &options)
{
    // Corners first, on the small image; the blocks then copy the alpha with the colour.
    const QImage clear =
        options.transparent ? withTransparentCorners(box.image(), box.ink()) : box.image();
    return encodeScaledImage(clear, options.format, options.scale);
}

} // namespace corvane::cli
