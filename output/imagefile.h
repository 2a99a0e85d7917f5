#pragma once

#include "imageformat.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace corvane {

// Why a file was not written, for each front end to word in its own language.
enum class WriteProblem {
    EmptyName,
    IsAFolder,          // a folder has the file's name
    FolderMissing,      // the folder that should hold the file does not exist
    NotAFolder,         // what should hold the file is not a folder
    NoPermission,       // the folder or the file cannot be written
    NoSpace,            // the disk (or the device written to) is full
    ReadOnlyFileSystem, // the file system holding the file is mounted read-only
    NotAFile,           // the name is taken by something that is not a file, pipe or device
    NameTooLong,        // the path, or a name in it, is longer than the system takes
    NoReader,           // the name is a pipe that nothing reads from
    CannotEncode,       // the image could not be turned into file contents
    SystemError,        // anything else; `systemReason` has the system's own words
};

struct WriteFailure {
    WriteProblem problem = WriteProblem::SystemError;
    QString systemReason;
};

// Writes `bytes` to `path` atomically: the file is replaced whole or left as it was, and no
// partial file stays behind; a replaced file keeps its mode, and its owner and group where
// the process may set them. A pipe or a character device of that name (a terminal,
// /dev/null) is written into as it is, never replaced; a pipe only while something reads
// from it, so that nothing waits for a reader. Nothing when written, or why not.
std::optional<WriteFailure> replaceFile(const QString &path, const QByteArray &bytes);

#ifndef CORVANE_PLATFORM_WINDOWS
// Writes all of `bytes` to the open file `fd`, going on after a signal or a short write: 0,
// or the error (errno) that stopped it.
int writeAllBytes(int fd, QByteArrayView bytes);
#endif

// The image encoded as `format` and written atomically to `path`, whatever its extension.
std::optional<WriteFailure> replaceImageFile(const QString &path, const QImage &image,
                                             ImageFormat format);

} // namespace corvane
