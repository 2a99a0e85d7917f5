#include "printservice.h"

namespace corvane {

// The spooler's answers reach the program through Qt: no default printer through
// QPrinterInfo, a refused or failed job through the end of the painting (EndDoc).

std::optional<PrintFailure> defaultPrinterFault()
{
    return std::nullopt;
}

std::optional<PrintFailure> jobFault(const QString &)
{
    return std::nullopt;
}

} // namespace corvane
