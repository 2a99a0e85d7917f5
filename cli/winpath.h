#pragma once

#include <QString>

#include <string>

namespace corvane::cli {

// `path` made absolute as Windows resolves it (the working folder, "..", "/", trailing dots and
// blanks of its folders) and written with the \\?\ prefix, with which the file functions take
// paths past MAX_PATH (260 characters) whatever the system's long path setting.
std::wstring extendedLengthPath(const QString &path);

} // namespace corvane::cli
