/*
 * Writes messages and a progress line to the error stream, flushing each time. m_progressShown
 * ties the calls together: showProgress() sets it, and report() goes through clearProgress(),
 * which erases the line and resets it.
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
    if (total == kUnknownTotal && line < kProgressMinimumLines)
        return;
    m_err << "\r" << kProgramName << ": line " << line;
    if (total != kUnknownTotal)
        m_err << "/" << total;
    m_err.flush();
    m_progressShown = true;
}

void ErrorStream::clearProgress()
{
    if (!m_progressShown)
        return;
    // Back to the start of the line and erase it, so what follows starts clean.
    m_err << "\r\x1b[K";
    m_err.flush();
    m_progressShown = false;
}

} // namespace corvane::cli
