/*
 * Splits a URL query into decoded fields, and encodes bytes for the way back. splitQuery() cuts at
 * '&' and '=' while the text is still escaped and only then calls decoded(), so %26 and %3D stay
 * data. One malformed escape rejects the whole query.
 */
#include "querystring.h"

#include "hexdigit.h"

namespace corvane::server {

namespace {

std::optional<QByteArray> decoded(QByteArrayView part)
{
    QByteArray bytes;
    bytes.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c != '%') {
            bytes.append(c);
        } else {
            // Both digits must lie inside this part: "%41" passes, "%4" does not.
            if (i + 2 >= part.size())
                return std::nullopt;
            const int high = cli::hexDigit(static_cast<unsigned char>(part[i + 1])),
                      low = cli::hexDigit(static_cast<unsigned char>(part[i + 2]));
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.append(char(high * 16 + low));
            i += 2;
        }
    }
    return bytes;
}

} // namespace

std::optional<QList<QueryField>> splitQuery(QByteArrayView query)
{
    QList<QueryField> fields;
    qsizetype start = 0;
    // A start equal to the size, as after a trailing '&', yields one empty field to skip; the next
    // start is past the end.
    while (start <= query.size()) {
        qsizetype end = query.indexOf('&', start);
        if (end < 0)
            end = query.size();
        const QByteArrayView field = query.sliced(start, end - start);
        start = end + 1;
        if (field.isEmpty())
            continue;
        // Only the first '=' divides: a=b=c is name a with value b=c.
        const qsizetype equals = field.indexOf('=');
        const std::optional<QByteArray> name = decoded(equals < 0 ? field : field.first(equals));
        const std::optional<QByteArray> value =
            decoded(equals < 0 ? QByteArrayView() : field.sliced(equals + 1));
        if (!name || !value)
            return std::nullopt;
        fields.append({*name, *value});
    }
    return fields;
}

// A '+' becomes %2B, since decoded() would read a bare one as a space.
QByteArray percentEncoded(QByteArrayView bytes)
{
    // Qt leaves exactly the unreserved characters as they are and writes %XX in capitals.
    return bytes.toByteArray().toPercentEncoding();
}

} // namespace corvane::server
