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
    // A path the system cannot take looks missing to every look at it.
    if (struct stat look{}; !info.exists() &&
                            ::stat(QFile::encodeName(folder).constData(), &look) != 0 &&
                            errno == ENAMETOOLONG)
        return QStringLiteral("output folder %1 cannot be used: the path or a name in it is too "
                              "long")
            .arg(quotePath(folder));
#endif
    if (!info.exists())
        return QStringLiteral("output folder %1 does not exist").arg(quotePath(folder));
    if (!info.isDir())
        return QStringLiteral("output folder %1 is not a folder").arg(quotePath(folder));
    if (!info.isWritable())
        return QStringLiteral("output folder %1 cannot be written").arg(quotePath(folder));
    return {};
}

} // namespace corvane::cli
