#pragma once

#include <cstdio>
#include <optional>

namespace corvane {

// `--help` and `--version` are answered on `out`, and an unknown option on standard error,
// before any window or display is opened; Qt's own options (-platform, -style, ...) are left
// to Qt. The exit status when one was asked for (1 when the answer could not be written, 2
// for an unknown option), or nothing, when the editor starts as usual.
std::optional<int> answerInformationOption(int argc, const char *const *argv, std::FILE *out);

} // namespace corvane
