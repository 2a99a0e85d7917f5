#include "consoleoutput.h"

#include <QStringDecoder>

#include <windows.h>

#include <cstdio>
#include <io.h>

namespace corvane::cli {

namespace {

// The console behind `fd`, or nullptr when it is a file, a pipe or closed.
HANDLE consoleOf(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Takes the UTF-8 that QTextStream writes and hands it to the console as UTF-16.
class ConsoleDevice final : public QIODevice {
public:
    explicit ConsoleDevice(HANDLE console) : m_console(console)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        // The decoder keeps the first bytes of a character that the next write completes.
        const QString text = m_decoder(QByteArrayView(data, size));
        for (qsizetype done = 0; done < text.size();) {
            qsizetype count = qMin<qsizetype>(text.size() - done, 16384);
            if (count > 1 && text.at(done + count - 1).isHighSurrogate())
                --count; // a surrogate pair goes in one call
            DWORD written = 0;
            if (!WriteConsoleW(m_console, text.utf16() + done, DWORD(count), &written, nullptr) ||
                written == 0) {
                setErrorString(qt_error_string(int(GetLastError())));
                return -1;
            }
            done += qsizetype(written);
        }
        return size;
    }

private:
    HANDLE m_console;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

} // namespace

ConsoleOutput::ConsoleOutput()
{
    if (HANDLE console = consoleOf(_fileno(stdout)))
        m_output = std::make_unique<ConsoleDevice>(console);
    HANDLE console = consoleOf(_fileno(stderr));
    if (!console)
        return;
    m_error = std::make_unique<ConsoleDevice>(console);
    m_errorIsTerminal = true;
    // Only a console whose virtual-terminal processing is on already erases a line on the
    // sequence. Turning it on is not enough: some consoles (Wine's) take the mode and still
    // show the sequence's characters, while blanks clear a line on every console.
    DWORD mode = 0;
    m_errorErasesLines =
        GetConsoleMode(console, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

ConsoleOutput::~ConsoleOutput() = default;

} // namespace corvane::cli
