#include "requestlog.h"

#include <array>

#include <unistd.h>

namespace corvane::server {

namespace {

QByteArrayView knownMethod(QByteArrayView method)
{
    static constexpr std::array<const char *, 9> kMethods{
        "GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "CONNECT"};
    for (const char *known : kMethods) {
        if (method == known)
            return known;
    }
    return "other";
}

} // namespace

QByteArray escapedForLog(QByteArrayView bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray text;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
            text.append(c);
        } else {
            // JSON has no \x; \u00NN says the same there.
            text.append("\\u00");
            text.append(kHex[u >> 4]);
            text.append(kHex[u & 15]);
        }
    }
    return text;
}

QByteArray RequestLog::line(const LogEntry &entry) const
{
    const QByteArrayView method = knownMethod(entry.method);
    const QLatin1StringView path = routeLabel(entry.route);
    const bool sent = entry.status != kNotSent;
    QByteArray text;
    if (m_format == LogFormat::Json) {
        text = "{\"method\":\"" + method.toByteArray() + "\",\"path\":\"" +
               QByteArray(path.data(), path.size()) +
               "\",\"status\":" + (sent ? QByteArray::number(entry.status) : "null") +
               ",\"bytes\":" + QByteArray::number(qint64(entry.bytes)) +
               ",\"us\":" + QByteArray::number(qint64(entry.microseconds));
        if (m_withTargets)
            text += ",\"target\":\"" + escapedForLog(entry.target) + '"';
        text += "}\n";
    } else {
        text = method.toByteArray() + ' ' + QByteArray(path.data(), path.size()) + ' ' +
               (sent ? QByteArray::number(entry.status) : "-") + ' ' +
               QByteArray::number(qint64(entry.bytes)) + " bytes " +
               QByteArray::number(qint64(entry.microseconds)) + " us";
        if (m_withTargets)
            text += " \"" + escapedForLog(entry.target) + '"';
        text += '\n';
    }
    return text;
}

void RequestLog::write(const LogEntry &entry) const
{
    const QByteArray text = line(entry);
    // One call per line; a full or closed standard error loses the line, never the request.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.constData(), text.size());
}

} // namespace corvane::server
