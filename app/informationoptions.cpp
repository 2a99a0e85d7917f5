#include "informationoptions.h"

#include "corvane_version.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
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

// The options Qt itself takes from every Qt program's command line (QGuiApplication's,
// QApplication's and the X11 platform's), with one dash or two; those of the first list are
// followed by a value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "visual",
    "style",           "stylesheet"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                         "dograb",  "sync",        "testability"};
// Written with their value after "=".
constexpr std::string_view kQtJoinedOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

// Characters of an unknown option quoted: a command line can hold megabytes.
constexpr std::size_t kQuotedOptionLength = 64;

// The name of an option without its dashes (one, or two), or empty for what is no option.
std::string_view optionWord(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    return argument;
}

// How many arguments a Qt option at `argument` takes up with its value, or 0 for none.
int qtOptionLength(std::string_view argument)
{
    const std::string_view word = optionWord(argument);
    if (word.empty())
        return 0;
    for (const std::string_view option : kQtOptionsWithValue) {
        if (word == option)
            return 2;
    }
    for (const std::string_view flag : kQtFlags) {
        if (word == flag)
            return 1;
    }
    for (const std::string_view prefix : kQtJoinedOptions) {
        if (word.substr(0, prefix.size()) == prefix)
            return 1;
    }
    return 0;
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is none.
std::size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are no characters.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    // C1 control characters are escaped like the others.
    return value >= 0x80 && value <= 0x9F ? 0 : length;
}

// `argument` in 「」, safe to print on a terminal: control characters and bytes that are not
// UTF-8 escaped as \xNN, and a long one cut after its first characters.
std::string quoteArgument(std::string_view argument)
{
    std::string quoted = "「";
    std::size_t characters = 0;
    while (!argument.empty()) {
        if (characters == kQuotedOptionLength) {
            quoted += "…";
            break;
        }
        const unsigned char lead = static_cast<unsigned char>(argument[0]);
        std::size_t length = lead >= 0x20 && lead < 0x7F ? 1 : utf8SequenceLength(argument);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
            quoted += escaped;
            length = 1;
        } else {
            quoted += argument.substr(0, length);
        }
        argument.remove_prefix(length);
        ++characters;
    }
    return quoted + "」";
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
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h") {
            answer = helpText();
        } else if (argument == "--version" || argument == "-v") {
            answer = versionText();
        } else if (const int length = qtOptionLength(argument); length > 0) {
            i += length - 1; // Qt's own, left to it
        } else if (!optionWord(argument).empty()) {
            // Refused before any platform starts, so that no display is needed to hear it.
            std::fprintf(stderr, "%s: 不明なオプション%s\n使い方: %s [--help | --version]\n",
                         kProgramName, quoteArgument(argument).c_str(), kProgramName);
            return 2;
        }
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
