#pragma once

#include "programinfo.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace corvane::cli {

inline constexpr char kProgramName[] = "corvane-button";

// A list at least this long shows progress on a terminal.
inline constexpr int kProgressMinimumLines = 200;

// Where the command line talks to; main() binds the process's own streams, tests bind buffers.
struct CommandLineIo {
    QTextStream &out;
    QTextStream &err;
    int standardInput = -1; // the descriptor "--batch -" reads; -1 when it is closed
    bool errorIsTerminal = false;
    // Called before anything asks for fonts when the text is drawn in a font the program
    // brings (--builtin-font, --font); main() binds the renderer's platform, which then
    // leaves the system's fonts and font configuration out.
    void (*leaveSystemFontsOut)() = nullptr;
    int standardOutput = -1; // the descriptor "--output -" writes; -1 when it is closed
    // Whether that terminal erases a line on "\x1b[K" (see ErrorStream).
    bool errorErasesLines = true;
};

// Whether `arguments` only ask for --help or --version, which runCommandLine() answers without
// a Qt platform: they are answered where none can start. Arguments that do not parse need the
// platform, which takes Qt's own options (-platform) out first.
bool answersWithoutPlatform(const QStringList &arguments);

// The message for a Qt platform that did not start, naming it and where it was chosen
// (`-platform` among `arguments`, or QT_QPA_PLATFORM); read before the renderer picks its own.
QString platformFailureMessage(const QStringList &arguments);

// Runs `corvane-button` with `arguments` (the program name first) and returns its exit status.
int runCommandLine(const QStringList &arguments, CommandLineIo &io);

} // namespace corvane::cli
