#pragma once

#include "renderoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace corvane::cli {

// The longest list line taken, without its line break: a good line needs a few dozen bytes,
// and a file name at most 255.
inline constexpr int kMaxLineBytes = 4096;

// One line of a batch list that asks for a button: N<TAB>TEXT<TAB>NAME, optionally followed by
// <TAB>COLOR and <TAB>TEXT-COLOR (#RRGGBB each, empty for the command line's). When `problem` is
// set the line is refused and only `lineNumber` is meaningful; when `endsList` is set too,
// the list as a whole is refused from this line on and nothing after it is read.
struct BatchEntry {
    qint64 lineNumber = 0;
    int templateIndex = -1;
    QString text;
    QString name;
    ColourChoice colours;
    QString problem;
    bool endsList = false;
};

// The characters a file name may not hold, since each would lead out of the output folder:
// the folder separator, and on Windows also the backslash and the drive's colon.
#ifdef CORVANE_PLATFORM_WINDOWS
inline const QString kNameLeadOut = QStringLiteral("/\\:");
#else
inline const QString kNameLeadOut = QStringLiteral("/");
#endif

// Why `name` is not a plain file name inside the output folder, or empty when it is.
QString fileNameProblem(const QString &name);

// How a list's text is written: UTF-8, or UTF-16 in either byte order when it starts with
// that one's byte order mark (Notepad's "Unicode"); told by its first two bytes.
enum class ListEncoding { Unknown, Utf8, Utf16LittleEndian, Utf16BigEndian };
ListEncoding listEncodingOf(QByteArrayView start);

// Cuts a list into lines as its bytes arrive, in pieces of any size, and turns each into an
// entry: lines numbered from 1, empty lines, lines of blanks and lines starting with '#'
// skipped, CR LF taken as LF. A line longer than kMaxLineBytes (of UTF-8) is refused by its
// number without being kept, so any list is read in little memory.
class BatchListParser {
public:
    using Take = std::function<void(BatchEntry &&entry)>;

    // Calls `take` for every line of `bytes` that ends in it; false once the list is refused.
    bool feed(QByteArrayView bytes, const Take &take);

    // The last line, when the list does not end in a line break; false if the list is refused.
    bool finish(const Take &take);

    // The lines ended so far, skipped ones too.
    qint64 lineCount() const { return m_number; }

private:
    bool feedUtf8(QByteArrayView bytes, const Take &take);
    void appendUtf16(QByteArrayView bytes, QByteArray &utf8);
    void append(QByteArrayView piece, const Take &take);
    void endLine(const Take &take);
    void refuseList(const Take &take);

    QByteArray m_line;      // the current line, while it is short enough to keep
    qsizetype m_length = 0; // bytes of the current line so far, kept or not
    char m_lastByte = 0;
    char m_head[2] = {}; // the list's first two bytes, until they tell its encoding
    qsizetype m_headLength = 0;
    ListEncoding m_encoding = ListEncoding::Unknown;
    // UTF-16 read so far that a later piece completes: an odd byte, a high surrogate.
    char m_oddByte = 0;
    bool m_hasOddByte = false;
    char16_t m_highSurrogate = 0;
    qint64 m_number = 0; // lines ended so far; a list may have more than 2^31
    bool m_stopped = false;
};

// Counts a list's lines as its bytes arrive, in the list's encoding, for the progress line.
class LineTally {
public:
    void add(QByteArrayView bytes);
    // The lines, a last one without a line break included.
    qint64 lines() const;

private:
    void countUtf8(QByteArrayView bytes);

    char m_head[2] = {};
    qsizetype m_headLength = 0;
    qint64 m_offset = 0;     // bytes seen, to tell the bytes of a UTF-16 unit apart
    qint64 m_breaks = 0;     // line breaks counted
    bool m_lineOpen = false; // whether text follows the last break
    char m_previous = 0;     // the last byte, the first of a UTF-16 unit
};

// Every entry of a whole list, in order.
QList<BatchEntry> parseBatchList(QByteArrayView list);

} // namespace corvane::cli
