#pragma once

#include <QString>
#include <QStringView>

namespace corvane::cli {

// Characters of a field that a message quotes; a list line can hold thousands.
inline constexpr int kQuotedFieldLength = 32;
// Characters of a path or of an option parser's message quoted: room for any usual path,
// while a command line can hold megabytes.
inline constexpr int kQuotedPathLength = 200;

// `field` in double quotes, safe to print on a terminal: control characters, the quote and
// the backslash are escaped (\t, \x1B, \u0085, ...), and a long field is cut to its first
// characters with a note of its length.
QString quoteField(QStringView field);

// `text` with its control characters escaped as above, for messages that quote in their own
// way (Qt's option parser's), cut after kQuotedPathLength characters.
QString escapeControls(QStringView text);

// A file or folder path quoted and escaped as above, cut after kQuotedPathLength characters.
QString quotePath(const QString &path);

} // namespace corvane::cli
