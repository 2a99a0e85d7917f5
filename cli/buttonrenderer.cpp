/*
 * Checks a button's template index and text, and turns a good pair into encoded bytes or a file;
 * neither render() nor writeButton() tests the text's length here.
 */
#include "buttonrenderer.h"

#include "composer.h"
#include "fieldquote.h"
#include "imagefile.h"
#include "templates.h"

namespace corvane::cli {

std::optional<int> parseTemplateIndex(QStringView text)
{
    // Digits only: toInt alone would also take " 3", "+3" and "0x3". Leading zeros are
    // taken however many there are, so "011" is 11 as "01" is 1.
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Tested after each digit, so value stays below kTemplateCount and a long run of digits
        // cannot grow until it overflows: "011" goes 0, 1, 11.
        if (value >= kTemplateCount)
            return std::nullopt;
    }
    return value;
}

QString templateIndexProblem(QStringView text)
{
    return QStringLiteral("template index %1 is not a number from 0 to %2")
        .arg(quoteField(text))
        .arg(kTemplateCount - 1);
}

QString textProblem(const QString &text)
{
    const qsizetype length = codePointCount(text);
    if (length <= kMaxTextLength)
        return {};
    return QStringLiteral("text %1 has %2 characters; a button takes at most %3")
        .arg(quoteField(text))
        .arg(length)
        .arg(kMaxTextLength);
}

ButtonRenderer::ButtonRenderer() : m_box(makeButtonPictureBox()) {}

QByteArray ButtonRenderer::render(int index, const QString &text, ImageFormat format)
{
    std::array<bool, kTemplateCount> selected{};
    // One template is selected per call; at() throws std::out_of_range for an index outside the
    // array instead of writing past it.
    selected.at(index) = true;
    composeButton(selected, templatePictures(), text, m_box);
    // The box is used again by the next call, so its image is encoded before returning.
    return encodeImage(m_box.image(), format);
}

std::optional<WriteFailure> writeButton(int index, const QString &text, ImageFormat format,
                                        const QString &path)
{
    return replaceImageFile(path, composeButtonImage(index, text), format);
}

} // namespace corvane::cli
