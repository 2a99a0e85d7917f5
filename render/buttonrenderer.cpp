/*
 * Checks a button's template index and text, and turns valid ones into encoded image bytes. The
 * checks are separate functions that render() does not call, so they must run before it. A
 * renderer keeps its picture box and options between calls, while writeButton makes one for a
 * single button and passes the bytes to replaceFile.
 */
#include "buttonrenderer.h"

#include "composer.h"
#include "fieldquote.h"
#include "imagefile.h"
#include "templates.h"

namespace corvane::cli {

std::optional<int> parseTemplateIndex(QStringView text)
{
    // So "011" is 11 as "01" is 1.
    return parseWholeNumber(text, kTemplateCount - 1);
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

QString textControlProblem(QStringView text)
{
    for (const QChar c : text) {
        // Tests the Unicode category Cc only, so invisible format characters such as the
        // zero-width joiner pass. A tab is reported as U+0009.
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("text %1 holds a control character (U+%2); a button takes none")
                .arg(quoteField(text))
                .arg(QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper());
    }
    return {};
}

namespace {

PictureBox pictureBoxFor(const RenderOptions &options)
{
    return options.face ? makeButtonPictureBox(*options.face) : makeButtonPictureBox();
}

} // namespace

ButtonRenderer::ButtonRenderer(const RenderOptions &options)
    : m_options(options), m_box(pictureBoxFor(options))
{
}

QByteArray ButtonRenderer::render(int index, const QString &text, const ColourChoice &own,
                                  std::optional<ImageFormat> format)
{
    composeColouredButton(index, text, resolveColours(own, m_options.colours), m_box);
    const ImageFormat callFormat = m_options.format;
    // The format override lasts for this encoding only. Without the restore below, one call's
    // format would become the default for later calls on the same renderer.
    m_options.format = format.value_or(callFormat);
    QByteArray bytes = encodeButton(m_box, m_options);
    m_options.format = callFormat;
    return bytes;
}

std::optional<WriteFailure> writeButton(int index, const QString &text,
                                        const RenderOptions &options, const QString &path)
{
    const QByteArray bytes = ButtonRenderer(options).render(index, text);
    // Returning before replaceFile leaves a file already at the path untouched when encoding
    // fails.
    if (bytes.isEmpty())
        return WriteFailure{WriteProblem::CannotEncode, QString()};
    return replaceFile(path, bytes);
}

} // namespace corvane::cli
