#include "consoleoutput.h"

#include <unistd.h>

namespace corvane::cli {

// Terminals take UTF-8 and the escape sequences as they are.
ConsoleOutput::ConsoleOutput() : m_errorIsTerminal(isatty(STDERR_FILENO) == 1) {}

ConsoleOutput::~ConsoleOutput() = default;

} // namespace corvane::cli
