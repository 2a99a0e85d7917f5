#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace corvane::cli {

// SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1 and SIGALRM ask a batch to stop. Once held
// (call this before any thread starts, so every thread inherits it), they are let in only while the
// list is read, so a batch stops between two buttons, never inside a file. A signal that was
// ignored when the process started stays ignored.
void holdStopSignals();

// The stop signal that has arrived, or 0; also takes one that is waiting to be let in.
int stopSignal();

// From now on the stop signals end the program at once, one that came meanwhile included: for
// writing where no temporary file is left behind (standard output, a FIFO, a device), which
// may wait for a reader as long as it likes.
void letStopSignalsEndTheProgram();

// Ends the process as `signal` would have, so that its caller sees it (a shell, 128 + signal).
[[noreturn]] void endBySignal(int signal);

// The list file `path` open for reading; -1 with errno when it cannot be.
int openList(const QString &path);
void closeList(int fd);

// Reads up to `size` bytes of the list, letting the stop signals in while it waits for
// them: the count read, 0 at the end, -1 with errno (EINTR when a stop signal arrived).
qint64 readList(int fd, char *buffer, qint64 size);

// The lines of `fd` from where it stands when it is a regular file, read without moving it;
// nothing for pipes and terminals, whose length is not known in advance.
std::optional<qint64> countLines(int fd);

} // namespace corvane::cli
