/*
 * Looks through the command line for a help or version request, writes the matching Japanese text
 * to the given stream and turns the outcome into an exit status. 0 means the text was written, 1
 * that it was lost, and no value that nothing was asked.
 */
#include "informationoptions.h"

#include "corvane_version.h"

#include <cerrno>
#include <cstring>
#include <string>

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

} // namespace

std::optional<int> answerInformationOption(int argc, const char *const *argv, std::FILE *out)
{
    std::string answer;
    // The first request wins, since a filled answer ends the loop: "-v -h" prints the version.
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
    // An answer lost on a full disk or a closed output is an error, as for the core utilities.
    errno = 0;
    // fwrite may leave the text in a buffer, so a full disk can show up as late as the flush.
    const bool written = std::fwrite(answer.data(), 1, answer.size(), out) == answer.size() &&
                         std::fflush(out) == 0 && !std::ferror(out);
    if (written)
        return 0;
    // Copied before fprintf, which may itself change errno.
    const int error = errno;
    std::fprintf(stderr, "%s: 書き込みエラー: %s\n", kProgramName,
                 error != 0 ? std::strerror(error) : "出力に書けません");
    return 1;
}

} // namespace corvane
