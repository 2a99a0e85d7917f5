#include "programicon.h"

namespace corvane {

QString programIconPath()
{
    return QString::fromLatin1(kProgramIconPath);
}

} // namespace corvane
