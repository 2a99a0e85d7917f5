// The Windows tests' helper for what a shell on Linux cannot do to a Windows program:
//   launchtool acp                 prints the ANSI code page the process runs in;
//   launchtool run PROGRAM ARG...  runs PROGRAM with the arguments, each "<D800>" in them
//                                  turned into that lone surrogate, and returns its status;
//   launchtool screen FILE PROGRAM ARG...
//                                  runs it the same way in a new console of its own, its
//                                  standard output and error the console's, and writes what
//                                  the console then shows into FILE (UTF-8, a line per row,
//                                  blanks at the end of a row left out);
//   launchtool attach FILE PROGRAM ARG...
//                                  the same with no standard handles, as cmd.exe starts a
//                                  program of the GUI subsystem, which must find the console
//                                  itself.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The argument quoted as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring &argument)
{
    std::wstring out = L"\"";
    for (size_t i = 0; i < argument.size(); ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out += argument[i];
    }
    return out + L"\"";
}

// Runs argv[first] with the arguments after it; its exit status, 3 when it did not start.
int run(int argc, wchar_t *argv[], int first, STARTUPINFOW &startup)
{
    std::wstring commandLine;
    for (int i = first; i < argc; ++i) {
        std::wstring argument = argv[i];
        for (size_t at; (at = argument.find(L"<D800>")) != std::wstring::npos;)
            argument.replace(at, 6, 1, wchar_t(0xD800));
        commandLine += (i > first ? L" " : L"") + quoted(argument);
    }
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[first], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process))
        return 3;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 3;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

// Writes the rows of the console's screen, down to the cursor's, into `path`: 0, or the error.
DWORD writeScreen(HANDLE console, const wchar_t *path)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info))
        return GetLastError();
    std::wstring text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, line.data(), DWORD(line.size()), COORD{0, row}, &read);
        line.resize(read);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(),
                                            int(bytes.size()), nullptr, nullptr)));
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool done = file != INVALID_HANDLE_VALUE &&
                      WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    const DWORD error = done ? 0 : GetLastError();
    CloseHandle(file);
    return error;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    const std::wstring mode = argc >= 2 ? argv[1] : L"";
    if (argc == 2 && mode == L"acp") {
        std::printf("%u\n", GetACP());
        return 0;
    }
    if (argc >= 3 && mode == L"run") {
        STARTUPINFOW startup{};
        return run(argc, argv, 2, startup);
    }
    if (argc < 4 || (mode != L"screen" && mode != L"attach"))
        return 2;
    // The console this tool was started in (Wine gives one to a program started on a
    // terminal), or else one of its own.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const auto open = [&](const wchar_t *name) {
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherited, OPEN_EXISTING, 0, nullptr);
    };
    HANDLE output = open(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) {
        if (!AllocConsole())
            return 4;
        output = open(L"CONOUT$");
    }
    // Wide enough that no message of the tests wraps.
    SetConsoleScreenBufferSize(output, COORD{400, 200});
    HANDLE input = open(L"CONIN$");
    STARTUPINFOW startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    if (mode == L"screen") {
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    const int status = run(argc, argv, 3, startup);
    if (const DWORD error = writeScreen(output, argv[2]); error != 0) {
        std::fprintf(stderr, "launchtool: the screen cannot be read: error %lu\n", error);
        return 5;
    }
    return status;
}
