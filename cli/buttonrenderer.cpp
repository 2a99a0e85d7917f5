#include "buttonrenderer.h"

#include "composer.h"
#include "imagefile.h"
#include "templates.h"

namespace corvane::cli {

std::optional<int> parseTemplateIndex(QStringView text)
{
    // Digits only: toInt alone would also take " 3", "+3" and "0x3".
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value >= kTemplateCount)
        return std::nullopt;
    return value;
}

QString templateIndexProblem(QStringView text)
{
    return QStringLiteral("template index \"%1\" is not a number from 0 to %2")
        .arg(text)
        .arg(kTemplateCount - 1);
}

QString textProblem(const QString &text)
{
    const qsizetype length = codePointCount(text);
    if (length <= kMaxTextLength)
        return {};
    return QStringLiteral("text \"%1\" has %2 characters; a button takes at most %3")
        .arg(text)
        .arg(length)
        .arg(kMaxTextLength);
}

ButtonRenderer::ButtonRenderer() : m_box(makeButtonPictureBox()) {}

QByteArray ButtonRenderer::render(int index, const QString &text, ImageFormat format)
{
    std::array<bool, kTemplateCount> selected{};
    selected.at(index) = true;
    composeButton(selected, templatePictures(), text, m_box);
    return encodeImage(m_box.image(), format);
}

bool writeButton(int index, const QString &text, ImageFormat format, const QString &path,
                 QString *errorMessage)
{
    return writeImageFile(path, composeButtonImage(index, text), format, errorMessage);
}

} // namespace corvane::cli
