/*
 * Writes messages and a redrawn progress line to one text stream, flushing each time; showProgress
 * records what it drew so that clearProgress, which report calls first, can remove it.
 */
#include "errorstream.h"

#include "commandline.h"

#include <QTextStream>

namespace corvane::cli {

void ErrorStream::report(const QString &message)
{
    clearProgress();
    m_err << kProgramName << ": " << message << "\n";
    m_err.flush();
}

int ErrorStream::usageError(const QString &message)
{
    m_err << kProgramName << ": " << message << "\n"
          << "Try '" << kProgramName << " --help' for more information.\n";
    m_err.flush();
    return kExitUsage;
}

void ErrorStream::showProgress(qint64 line, qint64 total)
{
    // Without a total, nothing is drawn until the line number reaches kProgressMinimumLines.
    if (total == kUnknownTotal && line < kProgressMinimumLines)
        return;
    QString progress = QStringLiteral("%1: line %2").arg(QLatin1String(kProgramName)).arg(line);
    if (total != kUnknownTotal)
        progress += QStringLiteral("/%1").arg(total);
    m_err << "\r" << progress;
    m_err.flush();
    m_progressShown = true;
    // Leaves out the "\r", which takes no column, as clearProgress writes this many blanks.
    m_progressWidth = progress.size();
}

void ErrorStream::clearProgress()
{
    if (!m_progressShown)
        return;
    // Back to the start of the line and erase it, so what follows starts clean.
    if (m_erasesLines)
        m_err << "\r\x1b[K";
    else
        m_err << "\r" << QString(m_progressWidth, u' ') << "\r";
    m_err.flush();
    m_progressShown = false;
}

} // namespace corvane::cli
