#pragma once

#include <cstdio>
#include <optional>

namespace corvane {

// `--help` and `--version` are answered on `out` before any window or display is opened.
// The exit status when one was asked for (1 when the answer could not be written), or
// nothing, when the editor starts as usual.
std::optional<int> answerInformationOption(int argc, const char *const *argv, std::FILE *out);

} // namespace corvane
