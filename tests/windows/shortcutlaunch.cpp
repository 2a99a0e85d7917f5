// Starts a program as Explorer does from a shortcut: the start-up information names the
// shortcut (STARTF_TITLEISLINKNAME). Waits for it and ends with its status.
// Usage: shortcutlaunch.exe SHORTCUT PROGRAM
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3)
        return 2;
    std::wstring shortcut = argv[1];
    std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_TITLEISLINKNAME;
    startup.lpTitle = shortcut.data();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 3;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}
