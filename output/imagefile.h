#pragma once

#include "imageformat.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace corvane {

// Writes `bytes` to `path` atomically: the file is replaced whole or left as it was, and no
// partial file stays behind. On failure returns false and, when asked, a Japanese message
// that names the file and the reason.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage);

// The image encoded as `format` and written atomically to `path`, whatever its extension.
bool writeImageFile(const QString &path, const QImage &image, ImageFormat format,
                    QString *errorMessage);

} // namespace corvane
