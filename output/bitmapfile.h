#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace corvane {

// Writes `bytes` to `path` atomically: the file is replaced whole or left as it was, and no
// partial file stays behind. On failure returns false and, when asked, a Japanese message
// that names the file and the reason.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage);

// The image as a 24-bit Windows bitmap at `path`, whatever its extension.
bool writeBitmapFile(const QString &path, const QImage &image, QString *errorMessage);

} // namespace corvane
