#pragma once

#include <QString>

namespace corvane::cli {

// The exit statuses of the command-line renderer; the service ends with the same ones for
// the same reasons.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitWriteFailed = 1; // a button or a list line was not written
inline constexpr int kExitUsage = 2;       // bad options or values; nothing was written
inline constexpr int kExitNoPlatform =
    3; // the chosen Qt platform did not start; nothing was written

// "1.0.0", from the build's version numbers.
QString versionString();

} // namespace corvane::cli
