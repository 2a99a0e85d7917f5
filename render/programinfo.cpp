/*
 * Supplies the version text that the build fixes at compile time.
 */
#include "programinfo.h"

#include "corvane_version.h"

namespace corvane::cli {

QString versionString()
{
    return QStringLiteral(CORVANE_VERSION_TEXT);
}

} // namespace corvane::cli
