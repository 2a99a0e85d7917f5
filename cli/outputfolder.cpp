/*
 * Tests a path without opening it and returns a message for the first test that fails.
 */
#include "outputfolder.h"

#include "fieldquote.h"

#include <QFileInfo>

namespace corvane::cli {

QString outputFolderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    // Must come first, since isDir() is also false for a missing path; a dangling symbolic link
    // counts as missing.
    if (!info.exists())
        return QStringLiteral("output folder %1 does not exist").arg(quotePath(folder));
    if (!info.isDir())
        return QStringLiteral("output folder %1 is not a folder").arg(quotePath(folder));
    if (!info.isWritable())
        return QStringLiteral("output folder %1 cannot be written").arg(quotePath(folder));
    return {};
}

} // namespace corvane::cli
