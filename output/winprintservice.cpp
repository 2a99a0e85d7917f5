#include "printservice.h"

namespace corvane {

// The spooler's answers reach the program through Qt: no default printer through
// QPrinterInfo, a refused or failed job through the end of the painting (EndDoc).

QString defaultPrinterFault()
{
    return {};
}

QString jobFault(const QString &)
{
    return {};
}

} // namespace corvane
