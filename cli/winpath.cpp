#include "winpath.h"

#include <QDir>

#include <windows.h>

namespace corvane::cli {

std::wstring extendedLengthPath(const QString &path)
{
    const std::wstring given = QDir::toNativeSeparators(path).toStdWString();
    // \\?\ and \\.\ paths are taken as they stand already.
    if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0)
        return given;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return given; // the call that takes it names the problem
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length); // the size needed, its terminating NUL included
    }
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return full;
    // A share: \\server\share\... is \\?\UNC\server\share\...
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace corvane::cli
