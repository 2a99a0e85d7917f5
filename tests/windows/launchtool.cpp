// The Windows tests' helper for what a shell on Linux cannot hand a Windows program:
//   launchtool acp                 prints the ANSI code page the process runs in;
//   launchtool run PROGRAM ARG...  runs PROGRAM with the arguments, each "<D800>" in them
//                                  turned into that lone surrogate, and returns its status.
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

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc == 2 && std::wstring(argv[1]) == L"acp") {
        std::printf("%u\n", GetACP());
        return 0;
    }
    if (argc < 3 || std::wstring(argv[1]) != L"run")
        return 2;
    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) {
        std::wstring argument = argv[i];
        for (size_t at; (at = argument.find(L"<D800>")) != std::wstring::npos;)
            argument.replace(at, 6, 1, wchar_t(0xD800));
        commandLine += (i > 2 ? L" " : L"") + quoted(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return 3;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 3;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}
