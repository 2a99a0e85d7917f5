/*
 * Looks at the folder without changing anything on disk and returns at the first check that fails,
 * so each later check can rely on the earlier ones.
 */
#include "outputfolder.h"

#include "fieldquote.h"

#include <QFile>
#include <QFileInfo>

#ifndef CORVANE_PLATFORM_WINDOWS
#include <cerrno>
#include <sys/stat.h>
#endif

namespace corvane::cli {

QString outputFolderProblem(const QString &folder)
{
    const QFileInfo info(folder);
#ifndef CORVANE_PLATFORM_WINDOWS
    // A path the system cannot take, or a loop of links, looks missing to every look at it.
    struct stat look {};
    // errno is read only right after stat() has failed; otherwise this is 0. A missing folder
    // gives ENOENT, which passes the test below and is reported as not existing.
    const int error =
        info.exists() || ::stat(QFile::encodeName(folder).constData(), &look) == 0 ? 0 : errno;
    if (error == ENAMETOOLONG || error == ELOOP)
        return QStringLiteral("output folder %1 cannot be used: %2")
            .arg(quotePath(folder), error == ELOOP
                                        ? qt_error_string(ELOOP)
                                        : QStringLiteral("the path or a name in it is too long"));
#endif
    if (!info.exists())
        return QStringLiteral("output folder %1 does not exist").arg(quotePath(folder));
    // Asked before writability, because a writable plain file would pass that check.
    if (!info.isDir())
        return QStringLiteral("output folder %1 is not a folder").arg(quotePath(folder));
    if (!info.isWritable())
        return QStringLiteral("output folder %1 cannot be written").arg(quotePath(folder));
    return {};
}

} // namespace corvane::cli
