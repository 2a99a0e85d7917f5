/*
 * Makes text from outside fit for a message. The public functions differ only in length limit and
 * quoting; escaped() walks the text and appendEscaped() writes one character.
 */
#include "fieldquote.h"

#include <QDir>

namespace corvane::cli {

namespace {

void appendEscaped(QString &out, char32_t c, bool quote)
{
    switch (c) {
    case U'\t':
        out += QLatin1String("\\t");
        return;
    case U'\n':
        out += QLatin1String("\\n");
        return;
    case U'\r':
        out += QLatin1String("\\r");
        return;
    case U'"':
    case U'\\':
        if (quote) {
            out += u'\\';
            out += QChar(char16_t(c));
            return;
        }
        break;
    default:
        break;
    }
    // C0, DEL and C1: a terminal acts on them instead of showing them.
    const auto hex = [](char32_t code, int width) {
        return QString::number(uint(code), 16).toUpper().rightJustified(width, u'0');
    };
    if (c < 0x20 || c == 0x7F)
        out += QLatin1String("\\x") + hex(c, 2);
    else if (c >= 0x80 && c <= 0x9F)
        out += QLatin1String("\\u") + hex(c, 4);
    else
        out += QString::fromUcs4(&c, 1);
}

QString escaped(QStringView field, qsizetype limit, bool quote)
{
    QString out;
    if (quote)
        out += u'"';
    qsizetype shown = 0;
    qsizetype total = 0;
    for (qsizetype i = 0; i < field.size(); ++i, ++total) {
        char32_t c = field[i].unicode();
        // A surrogate pair counts as one character, so the cut never splits it.
        if (field[i].isHighSurrogate() && i + 1 < field.size() && field[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(field[i], field[i + 1]);
            ++i;
        }
        // The limit counts source characters, not the longer escapes. The loop runs on past it to
        // get the total: 40 characters with a limit of 32 end in "(cut to its first 32 of 40
        // characters)".
        if (shown < limit) {
            appendEscaped(out, c, quote);
            ++shown;
        }
    }
    if (quote)
        out += u'"';
    if (total > shown)
        out += QStringLiteral(" (cut to its first %1 of %2 characters)").arg(shown).arg(total);
    return out;
}

} // namespace

QString quoteField(QStringView field)
{
    return escaped(field, kQuotedFieldLength, true);
}

QString quotePath(const QString &path)
{
    return escaped(QDir::toNativeSeparators(path), kQuotedPathLength, true);
}

QString escapeControls(QStringView text)
{
    return escaped(text, kQuotedPathLength, false);
}

} // namespace corvane::cli
