#include "fieldquote.h"

#include <QDir>

namespace corvane::cli {

namespace {

// How a text is shown: as it is with its controls escaped, in quotes with the quote and the
// backslash escaped too, or in quotes with its backslashes as they are, for a Windows path.
enum class Quoting { None, Quoted, QuotedPath };

void appendEscaped(QString &out, char32_t c, Quoting quoting)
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
    case U'\\':
        if (quoting == Quoting::QuotedPath)
            break;
        [[fallthrough]];
    case U'"':
        if (quoting != Quoting::None) {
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

QString escaped(QStringView field, qsizetype limit, Quoting quoting)
{
    const bool quote = quoting != Quoting::None;
    QString out;
    if (quote)
        out += u'"';
    qsizetype shown = 0;
    qsizetype total = 0;
    for (qsizetype i = 0; i < field.size(); ++i, ++total) {
        char32_t c = field[i].unicode();
        if (field[i].isHighSurrogate() && i + 1 < field.size() && field[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(field[i], field[i + 1]);
            ++i;
        }
        if (shown < limit) {
            appendEscaped(out, c, quoting);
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
    return escaped(field, kQuotedFieldLength, Quoting::Quoted);
}

QString quotePath(const QString &path)
{
#ifdef CORVANE_PLATFORM_WINDOWS
    // As Windows writes paths, with single backslashes; its names hold no quote.
    return escaped(QDir::toNativeSeparators(path), kQuotedPathLength, Quoting::QuotedPath);
#else
    return escaped(path, kQuotedPathLength, Quoting::Quoted);
#endif
}

QString escapeControls(QStringView text)
{
    return escaped(text, kQuotedPathLength, Quoting::None);
}

} // namespace corvane::cli
