#pragma once

#include <QString>

namespace corvane::cli {

// Why `folder` cannot take a batch's files (missing, not a folder, not writable), worded for
// the user, or empty when it can. Both platforms' folder writers ask it first.
QString outputFolderProblem(const QString &folder);

} // namespace corvane::cli
