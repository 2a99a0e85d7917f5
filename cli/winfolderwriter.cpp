// rand_s, the system's randomness, is declared only on request, before any header.
#define _CRT_RAND_S

#include "folderwriter.h"

#include "fieldquote.h"
#include "outputfolder.h"
#include "winpath.h"

#include <QDir>

#include <windows.h>

#include <stdlib.h>

namespace corvane::cli {

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot write %1: %2").arg(quotePath(path), reason);
}

// Windows' own words for `error`; qt_error_string would read some of its numbers as errno's.
QString systemReason(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed()
                            : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

unsigned long long randomKey()
{
    unsigned int high = 0, low = 0;
    if (rand_s(&high) == 0 && rand_s(&low) == 0)
        return (unsigned long long)(high) << 32 | low;
    // Without the system's randomness the clock still differs from run to run.
    return GetTickCount64() ^ (unsigned long long)(GetCurrentProcessId()) << 40;
}

} // namespace

FolderWriter::FolderWriter(const QString &folder) : m_folder(folder), m_runKey(randomKey())
{
    m_problem = outputFolderProblem(folder);
    // In the \\?\ form, so that a folder of any length takes its files: without it Windows
    // stops at 260 characters, the file's name included. It ends in a backslash, before names.
    m_windowsFolder = QString::fromStdWString(extendedLengthPath(folder));
    if (!m_windowsFolder.endsWith(u'\\'))
        m_windowsFolder += u'\\';
}

FolderWriter::~FolderWriter() = default;

bool FolderWriter::write(const QString &name, QByteArrayView bytes, QString *errorMessage)
{
    const QString path = QDir(m_folder).filePath(name);
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = failure(path, reason);
        return false;
    };
    if (!m_problem.isEmpty())
        return fail(systemReason(ERROR_INVALID_HANDLE));

    // The file is built under a hidden name and moved over the target only when complete
    // and on disk: Windows has no flush of a whole folder at the end.
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wide(m_windowsFolder + QStringLiteral(".corvane-button-%1-%2.tmp")
                                               .arg(m_runKey.load(), 16, 16, QLatin1Char('0'))
                                               .arg(m_created.fetch_add(1)));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return fail(systemReason(GetLastError()));
        // Someone else's file, however unlikely: this run draws another key.
        if (file == INVALID_HANDLE_VALUE)
            m_runKey = randomKey();
    }
    if (file == INVALID_HANDLE_VALUE)
        return fail(systemReason(ERROR_FILE_EXISTS));
    const auto drop = [&](DWORD error) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return fail(systemReason(error));
    };
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr))
        return drop(GetLastError());
    if (written != DWORD(bytes.size()))
        return drop(ERROR_WRITE_FAULT);
    if (!FlushFileBuffers(file))
        return drop(GetLastError());
    CloseHandle(file);
    // The file must not stay hidden under its own name.
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);

    const std::wstring target = wide(m_windowsFolder + name);
    const DWORD old = GetFileAttributesW(target.c_str());
    // The move would replace a file that the user could not write: the editor and a single
    // button refuse that, and so does a batch.
    if (old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY) &&
        (old & FILE_ATTRIBUTE_READONLY)) {
        DeleteFileW(temporary.c_str());
        return fail(QStringLiteral("the file is write-protected"));
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return fail(systemReason(error));
    }
    return true;
}

bool FolderWriter::finish(QString *)
{
    // Every file went to disk before it replaced the old one.
    return m_problem.isEmpty();
}

} // namespace corvane::cli
