/*
 * Carries the launcher's registry, code page, file and process requests to Win32. Paths and
 * messages arrive as UTF-8 and are widened for the W calls, while registry names go to the A calls
 * as the bytes given. A key filled in by openKey serves queryValue and stays open until closeKey.
 */
#include "winplatform.h"

#include <windows.h>

#include <utility>

namespace corvane {

namespace {

// Predefined roots are 32-bit numbers that Windows sign-extends into its handles.
HKEY toHkey(RegKey key)
{
    // On a 64-bit build 0x80000002 becomes 0xFFFFFFFF80000002. A number outside this range passes
    // through unchanged.
    if (key >= 0x80000000u && key <= 0xFFFFFFFFu)
        return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(key)));
    return reinterpret_cast<HKEY>(key);
}

std::wstring toWide(std::string_view text, UINT codePage)
{
    // The conversion call counts a zero length as an error, so empty text is answered before it.
    if (text.empty())
        return {};
    // With no buffer the call only measures. The explicit input size keeps a terminator out of the
    // count; a failure gives 0 and so an empty result.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string fromWide(std::wstring_view wide, UINT codePage)
{
    if (wide.empty())
        return {};
    // The two null arguments are required for CP_UTF8; for the ANSI page they leave characters it
    // lacks to the system's default substitute.
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), text.data(), length,
                            nullptr, nullptr);
    return text;
}

// Windows reads a path up to its first NUL, so a value stored with a NUL too many still names
// its file; the calls below are given just that part.
std::string_view upToNul(std::string_view path)
{
    // Without a NUL, find gives npos and substr keeps the whole path.
    return path.substr(0, path.find('\0'));
}

} // namespace

RegStatus WinRegistry::openKey(RegKey root, const std::string &subKey, std::uint32_t options,
                               std::uint32_t access, RegKey &key)
{
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(toHkey(root), subKey.c_str(), options, access, &opened);
    // A failed open leaves the caller's key as it was.
    if (status == ERROR_SUCCESS)
        key = reinterpret_cast<RegKey>(opened);
    return status;
}

RegStatus WinRegistry::queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                                  unsigned char *data, std::uint32_t &size)
{
    // DWORD is a type distinct from std::uint32_t, so the call works on copies.
    DWORD valueType = type;
    DWORD dataSize = size;
    const LONG status =
        RegQueryValueExA(toHkey(key), valueName.c_str(), nullptr, &valueType, data, &dataSize);
    // Copied back on failure too: after ERROR_MORE_DATA the size tells the caller how large a
    // buffer to bring.
    type = valueType;
    size = dataSize;
    return status;
}

RegStatus WinRegistry::closeKey(RegKey key)
{
    return RegCloseKey(toHkey(key));
}

std::string WinAnsiCodePage::toAnsi(std::string_view utf8) const
{
    // No direct conversion exists between two byte encodings, so the text passes through UTF-16.
    return fromWide(toWide(utf8, CP_UTF8), CP_ACP);
}

std::string WinAnsiCodePage::fromAnsi(std::string_view ansi) const
{
    return fromWide(toWide(ansi, CP_ACP), CP_UTF8);
}

WinServices::WinServices(std::string title) : m_title(std::move(title)) {}

bool WinServices::isOrdinaryFile(const std::string &path)
{
    const std::string_view file = upToNul(path);
    if (file.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(toWide(file, CP_UTF8).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // One of the three bits is enough to refuse: a hidden file fails just as a folder does.
    return (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

bool WinServices::startProgram(const std::string &path)
{
    const std::string_view file = upToNul(path);
    if (file.empty())
        return false;
    const std::wstring program = toWide(file, CP_UTF8);
    // The program is named on its own; its command line repeats only that name, so no text in
    // the path can become an argument or a second command.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the mutable buffer of a local
    // string.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return false;
    // Closing the handles does not end the program; keeping them would leak two for each start.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void WinServices::showMessage(const std::string &message)
{
    // Both temporary strings last until the box is dismissed. With no owner window, MB_TASKMODAL
    // is what disables the thread's other top-level windows.
    MessageBoxW(nullptr, toWide(message, CP_UTF8).c_str(), toWide(m_title, CP_UTF8).c_str(),
                MB_OK | MB_TASKMODAL);
}

} // namespace corvane
