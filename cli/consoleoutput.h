#pragma once

#include <QIODevice>

#include <memory>

namespace corvane::cli {

// The process's standard output and error as the renderer talks on them. On Windows a console
// shows the bytes written to it in its own code page, in which Japanese names and Windows' own
// reasons come out garbled: there each stream that is a console gets a device that writes the
// text as UTF-16 (WriteConsoleW). Files and pipes, and every stream elsewhere, get the UTF-8
// itself.
class ConsoleOutput {
public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput &) = delete;
    ConsoleOutput &operator=(const ConsoleOutput &) = delete;

    // The device for standard output or error, or nullptr: then the stream's FILE is written.
    QIODevice *output() const { return m_output.get(); }
    QIODevice *error() const { return m_error.get(); }

    // Whether standard error is a terminal (a console), where the progress line is shown.
    bool errorIsTerminal() const { return m_errorIsTerminal; }
    // Whether that terminal erases a line on "\x1b[K"; without it the line is overwritten
    // with blanks.
    bool errorErasesLines() const { return m_errorErasesLines; }

private:
    std::unique_ptr<QIODevice> m_output;
    std::unique_ptr<QIODevice> m_error;
    bool m_errorIsTerminal = false;
    bool m_errorErasesLines = true;
};

} // namespace corvane::cli
