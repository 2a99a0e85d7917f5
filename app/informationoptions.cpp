#include "informationoptions.h"

#include "corvane_version.h"

#include <cerrno>
#include <cstring>
#include <string>
#ifdef CORVANE_PLATFORM_WINDOWS
#include <windows.h>
#endif

namespace corvane {

namespace {

constexpr const char *kProgramName = "corvane-button-editor";

std::string helpText()
{
    return std::string("使い方: ") + kProgramName +
           " [--help | --version]\n"
           "69 x 23 ピクセルのボタン画像を作り、ビットマップに出力するか印刷します。\n"
           "ボタンをまとめて作るには corvane-button を使います。\n"
           "\n"
           "  -h, --help     この説明を表示して終了します\n"
           "  -v, --version  バージョンを表示して終了します\n";
}

std::string versionText()
{
    return std::string(kProgramName) + " " + CORVANE_VERSION_TEXT + "\n";
}

#ifdef CORVANE_PLATFORM_WINDOWS
// The editor is a program of the GUI subsystem, which starts without a console: typed in
// cmd.exe its answer would go nowhere. Unless the output is redirected to a file or a pipe, it
// is written to the console the editor was started from, as UTF-16, in which every character
// shows whatever the console's code page. Whether it was written there, or nothing when there
// is no console (then the output is written as elsewhere).
std::optional<bool> writeToConsole(const std::string &answer)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output && output != INVALID_HANDLE_VALUE && !GetConsoleMode(output, &mode)) {
        if (GetFileType(output) != FILE_TYPE_UNKNOWN)
            return std::nullopt; // a file or a pipe
        output = nullptr;
    }
    if (!output || output == INVALID_HANDLE_VALUE) {
        // Refused with "access denied" when the program has a console already.
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return std::nullopt;
        output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        if (output == INVALID_HANDLE_VALUE)
            return false;
    }
    std::wstring text(answer.size(), L'\0');
    text.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, answer.data(), int(answer.size()),
                                           text.data(), int(text.size()))));
    DWORD written = 0;
    return WriteConsoleW(output, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}
#endif

} // namespace

std::optional<int> answerInformationOption(int argc, const char *const *argv, std::FILE *out)
{
    std::string answer;
    for (int i = 1; i < argc && answer.empty(); ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            answer = helpText();
        else if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0)
            answer = versionText();
    }
    if (answer.empty())
        return std::nullopt;
#ifdef CORVANE_PLATFORM_WINDOWS
    if (out == stdout) {
        if (const std::optional<bool> written = writeToConsole(answer))
            return *written ? 0 : 1;
    }
#endif
    // An answer lost on a full disk or a closed output is an error, as for the core utilities.
    errno = 0;
    const bool written = std::fwrite(answer.data(), 1, answer.size(), out) == answer.size() &&
                         std::fflush(out) == 0 && !std::ferror(out);
    if (written)
        return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: 書き込みエラー: %s\n", kProgramName,
                 error != 0 ? std::strerror(error) : "出力に書けません");
    return 1;
}

} // namespace corvane
