#pragma once

#include <QString>

class QTextStream;

namespace corvane::cli {

// A list whose lines were not counted: read from a pipe, or no progress shown.
inline constexpr qint64 kUnknownTotal = -1;

// Standard error as the renderer talks on it: each message on a line of its own after the
// program's name, and on a terminal a progress line that the next message clears first:
// erased where the terminal acts on "\x1b[K" (`erasesLines`), overwritten with blanks where
// it would show the sequence (a Windows console without virtual-terminal processing).
class ErrorStream {
public:
    explicit ErrorStream(QTextStream &err, bool erasesLines = true)
        : m_err(err), m_erasesLines(erasesLines)
    {
    }

    void report(const QString &message);
    // Reports a usage error with the hint to --help; returns the usage error's exit status.
    int usageError(const QString &message);

    // `total` is the list's line count, or kUnknownTotal.
    void showProgress(qint64 line, qint64 total);
    void clearProgress();

private:
    QTextStream &m_err;
    bool m_erasesLines;
    bool m_progressShown = false;
    qsizetype m_progressWidth = 0; // characters of the progress line shown
};

} // namespace corvane::cli
