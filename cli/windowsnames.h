#pragma once

#include <QString>

namespace corvane::cli {

// The longest file name Windows' file systems keep, in UTF-16 units.
inline constexpr int kMaxWindowsNameLength = 255;

// Why Windows would not write a file of exactly this plain name, or empty when it would: one
// holding a character Windows refuses (< > " | ? *), a device name (CON, NUL, COM1, ... with
// or without an extension, CONIN$ and CONOUT$), a name Windows changes (a trailing dot or
// space, which it drops), one longer than it keeps, and a stream (name:stream).
// Compiled everywhere so that its table can be tested anywhere; used on Windows only.
QString windowsNameProblem(const QString &name);

// The same for the last part of a path given whole (a single button's file): what follows
// its last separator, and a drive that leads a bare name.
QString windowsPathNameProblem(const QString &path);

// The name as Windows compares names: upper-cased character by character, trailing dots and
// spaces dropped. Two names with the same result are one file there.
QString windowsFoldedName(const QString &name);

// The key under which the platform's file system takes `name`: on Windows its folded form,
// elsewhere the name itself.
inline QString sameFileKey(const QString &name)
{
#ifdef CORVANE_PLATFORM_WINDOWS
    return windowsFoldedName(name);
#else
    return name;
#endif
}

} // namespace corvane::cli
