#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvane::cli {

// Where a batch's files go, one whole file at a time, from several threads at once.
class FileSink {
public:
    virtual ~FileSink() = default;

    // Writes `bytes` as the file `name`; false with the reason in `errorMessage` when not.
    virtual bool write(const QString &name, QByteArrayView bytes, QString *errorMessage) = 0;
};

} // namespace corvane::cli
