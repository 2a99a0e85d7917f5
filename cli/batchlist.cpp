#include "batchlist.h"

#include "buttonrenderer.h"
#include "fieldquote.h"
#include "valuewords.h"
#include "windowsnames.h"

#include <QStringDecoder>

#include <cstring>
#include <utility>

namespace corvane::cli {

QString fileNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the file name is empty");
    if (name == u"." || name == u"..")
        return QStringLiteral("%1 is not a file name").arg(quoteField(name));
#ifdef CORVANE_PLATFORM_WINDOWS
    // Names that Windows would take for a device or a stream, or change, get words of their
    // own before the system's misleading ones; a drive's colon is left to the check below.
    if (!name.contains(u'/') && !name.contains(u'\\')) {
        if (QString problem = windowsNameProblem(name); !problem.isEmpty())
            return problem;
    }
#endif
    for (const QChar c : kNameLeadOut) {
        if (name.contains(c))
            return QStringLiteral("file name %1 contains \"%2\"; names stay inside the output "
                                  "folder")
                .arg(quoteField(name), QString(c));
    }
    if (name.contains(QChar(0)))
        return QStringLiteral("file name contains a NUL character");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("file name %1 holds a control character").arg(quoteField(name));
    return {};
}

namespace {

constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

BatchEntry refused(qint64 number, const QString &problem)
{
    BatchEntry entry;
    entry.lineNumber = number;
    entry.problem = problem;
    return entry;
}

// The colour fields after NAME: a list of three fields, as every list was before there were
// colours, means what it always meant.
constexpr qsizetype kRequiredFields = 3;
constexpr qsizetype kMostFields = 5;

BatchEntry parseLine(qint64 number, const QString &line)
{
    const QList<QStringView> fields = QStringView(line).split(u'\t');
    if (fields.size() < kRequiredFields || fields.size() > kMostFields)
        return refused(number, QStringLiteral("expected 3 tab-separated fields (N, TEXT, NAME) "
                                              "and up to 2 colours (COLOR, TEXT-COLOR), "
                                              "found %1 fields")
                                   .arg(fields.size()));
    const std::optional<int> index = parseTemplateIndex(fields[0]);
    if (!index)
        return refused(number, templateIndexProblem(fields[0]));
    BatchEntry entry;
    entry.lineNumber = number;
    entry.templateIndex = *index;
    entry.text = fields[1].toString();
    entry.name = fields[2].toString();
    for (qsizetype i = kRequiredFields; i < fields.size(); ++i) {
        if (fields[i].isEmpty())
            continue;
        const std::optional<QRgb> colour = parseColour(fields[i]);
        const bool isBar = i == kRequiredFields;
        if (!colour)
            return refused(number, colourValueProblem(isBar ? u"COLOR" : u"TEXT-COLOR", fields[i]));
        (isBar ? entry.colours.bar : entry.colours.text) = colour;
    }
    entry.problem = textProblem(entry.text);
    if (entry.problem.isEmpty())
        entry.problem = textControlProblem(entry.text);
    if (entry.problem.isEmpty())
        entry.problem = fileNameProblem(entry.name);
    return entry;
}

bool consistsOf(QByteArrayView line, QByteArrayView allowed)
{
    for (const char c : line)
        if (!allowed.contains(c))
            return false;
    return true;
}

} // namespace

ListEncoding listEncodingOf(QByteArrayView start)
{
    if (start.size() < 2)
        return ListEncoding::Unknown;
    if (start[0] == '\xFF' && start[1] == '\xFE')
        return ListEncoding::Utf16LittleEndian;
    if (start[0] == '\xFE' && start[1] == '\xFF')
        return ListEncoding::Utf16BigEndian;
    return ListEncoding::Utf8;
}

namespace {

// Appends the UTF-8 form of `c`. Half of a surrogate pair gets the form of its number too,
// which no UTF-8 decoder takes, so that the line holding it is refused as not text.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A byte that no UTF-8 text holds, for half a UTF-16 unit at the end of a list.
constexpr char kNotUtf8 = '\xFF';

} // namespace

bool BatchListParser::feed(QByteArrayView bytes, const Take &take)
{
    if (m_encoding == ListEncoding::Unknown) {
        while (m_headLength < 2 && !bytes.isEmpty()) {
            m_head[m_headLength++] = bytes.front();
            bytes = bytes.sliced(1);
        }
        m_encoding = listEncodingOf(QByteArrayView(m_head, m_headLength));
        if (m_encoding == ListEncoding::Unknown)
            return !m_stopped;
        // UTF-16's mark goes; UTF-8's first bytes are text (or its own mark, which the first
        // line drops).
        if (m_encoding == ListEncoding::Utf8 && !feedUtf8(QByteArrayView(m_head, 2), take))
            return false;
    }
    if (m_encoding == ListEncoding::Utf8)
        return feedUtf8(bytes, take);
    QByteArray utf8;
    appendUtf16(bytes, utf8);
    return feedUtf8(utf8, take);
}

void BatchListParser::appendUtf16(QByteArrayView bytes, QByteArray &utf8)
{
    utf8.reserve(bytes.size() * 3 / 2 + 4);
    const bool littleEndian = m_encoding == ListEncoding::Utf16LittleEndian;
    for (const char byte : bytes) {
        if (!m_hasOddByte) {
            m_oddByte = byte;
            m_hasOddByte = true;
            continue;
        }
        m_hasOddByte = false;
        const auto first = uchar(m_oddByte), second = uchar(byte);
        const char16_t unit =
            littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
        if (m_highSurrogate != 0) {
            const char16_t high = std::exchange(m_highSurrogate, 0);
            if (QChar::isLowSurrogate(unit)) {
                appendUtf8(utf8, QChar::surrogateToUcs4(high, unit));
                continue;
            }
            appendUtf8(utf8, high);
        }
        if (QChar::isHighSurrogate(unit))
            m_highSurrogate = unit;
        else
            appendUtf8(utf8, unit);
    }
}

bool BatchListParser::feedUtf8(QByteArrayView bytes, const Take &take)
{
    while (!bytes.isEmpty() && !m_stopped) {
        const qsizetype end = bytes.indexOf('\n');
        append(end < 0 ? bytes : bytes.first(end), take);
        if (end < 0 || m_stopped)
            break;
        endLine(take);
        bytes = bytes.sliced(end + 1);
    }
    return !m_stopped;
}

bool BatchListParser::finish(const Take &take)
{
    // A list of one byte is UTF-8; half a UTF-16 character at the end is no text.
    if (m_encoding == ListEncoding::Unknown && m_headLength > 0) {
        m_encoding = ListEncoding::Utf8;
        feedUtf8(QByteArrayView(m_head, m_headLength), take);
    }
    QByteArray rest;
    if (m_highSurrogate != 0)
        appendUtf8(rest, std::exchange(m_highSurrogate, 0));
    if (std::exchange(m_hasOddByte, false))
        rest += kNotUtf8;
    if (!rest.isEmpty())
        feedUtf8(rest, take);
    if (!m_stopped && m_length > 0)
        endLine(take);
    return !m_stopped;
}

void BatchListParser::append(QByteArrayView piece, const Take &take)
{
    if (piece.isEmpty())
        return;
    // Text has no NUL bytes; a list that does is not text, or UTF-16, and no line of it is
    // worth reading on.
    if (std::memchr(piece.data(), 0, size_t(piece.size())) != nullptr) {
        refuseList(take);
        return;
    }
    m_length += piece.size();
    m_lastByte = piece.back();
    // One byte more than the limit keeps a CR before the line break.
    const qsizetype room = kMaxLineBytes + 1 - m_line.size();
    if (room > 0)
        m_line.append(piece.first(std::min(room, piece.size())));
}

void BatchListParser::refuseList(const Take &take)
{
    const bool utf16 = m_encoding != ListEncoding::Utf8;
    BatchEntry entry = refused(
        m_number + 1, utf16 ? QStringLiteral("the list is not text: the line holds a NUL "
                                             "character")
                            : QStringLiteral("the list is not UTF-8 text: the line holds a NUL "
                                             "byte (UTF-16 without its byte order mark?)"));
    entry.endsList = true;
    m_stopped = true;
    take(std::move(entry));
}

void BatchListParser::endLine(const Take &take)
{
    const qint64 number = ++m_number;
    const qsizetype length = m_length - (m_lastByte == '\r' ? 1 : 0);
    QByteArrayView line(m_line);
    if (length < line.size())
        line.truncate(length);
    if (number == 1 && line.startsWith(kUtf8Mark))
        line = line.sliced(kUtf8Mark.size());
    const auto skip = [&](const QString &problem) {
        m_line.resize(0); // keeps the buffer for the next line
        m_length = 0;
        m_lastByte = 0;
        if (!problem.isEmpty())
            take(refused(number, problem));
    };
    // A CR within the line (not the one before its line break) means a list whose lines end
    // in CR alone, all of it read as one line; it says so before any other problem.
    if (const qsizetype cr = line.indexOf('\r'); cr >= 0 && cr + 1 < line.size())
        return skip(QStringLiteral("the line holds a CR before its end: the list's lines end in "
                                   "CR only; end them in LF or CR LF"));
    // A comment is skipped however long; any other long line is refused unread.
    if (line.startsWith('#'))
        return skip({});
    if (length > kMaxLineBytes)
        return skip(QStringLiteral("the line is longer than %1 bytes").arg(kMaxLineBytes));
    if (consistsOf(line, " "))
        return skip({});
    if (consistsOf(line, " \t"))
        return skip(QStringLiteral("the line holds only tabs and blanks; expected "
                                   "N<TAB>TEXT<TAB>NAME"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(line);
    if (decoder.hasError())
        return skip(m_encoding == ListEncoding::Utf8
                        ? QStringLiteral("the line is not valid UTF-8")
                        : QStringLiteral("the line is not valid UTF-16: it holds half of a "
                                         "character"));
    skip({});
    take(parseLine(number, text));
}

void LineTally::add(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    while (m_headLength < 2 && m_offset < 2 && !bytes.isEmpty()) {
        m_head[m_headLength++] = bytes.front();
        bytes = bytes.sliced(1);
        ++m_offset;
        // Held until the encoding is known; a UTF-16 mark holds no line break.
        if (m_headLength == 2 && listEncodingOf(QByteArrayView(m_head, 2)) == ListEncoding::Utf8)
            countUtf8(QByteArrayView(m_head, 2));
    }
    const ListEncoding encoding = listEncodingOf(QByteArrayView(m_head, m_headLength));
    if (encoding == ListEncoding::Unknown)
        return;
    if (encoding == ListEncoding::Utf8) {
        countUtf8(bytes);
        return;
    }
    for (const char byte : bytes) {
        // The second byte of a unit, the first being m_previous.
        if (m_offset++ % 2 == 1) {
            const bool lineBreak = encoding == ListEncoding::Utf16LittleEndian
                                       ? m_previous == '\n' && byte == '\0'
                                       : m_previous == '\0' && byte == '\n';
            m_breaks += lineBreak ? 1 : 0;
            m_lineOpen = !lineBreak;
        }
        m_previous = byte;
    }
}

void LineTally::countUtf8(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    for (const char *p = bytes.data(), *end = p + bytes.size();
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++m_breaks;
    m_lineOpen = bytes.back() != '\n';
    m_offset += bytes.size();
}

qint64 LineTally::lines() const
{
    // A list of one byte, a line break or not, is one line.
    if (m_headLength == 1)
        return 1;
    return m_breaks + (m_lineOpen ? 1 : 0);
}

QList<BatchEntry> parseBatchList(QByteArrayView list)
{
    QList<BatchEntry> entries;
    const auto take = [&entries](BatchEntry &&entry) { entries.append(std::move(entry)); };
    BatchListParser parser;
    if (parser.feed(list, take))
        parser.finish(take);
    return entries;
}

} // namespace corvane::cli
