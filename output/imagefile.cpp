#include "imagefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

namespace {

// The most likely cause first: the system's own reason is only a last resort.
WriteFailure failureFor(const QString &path, const QString &systemReason)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    WriteProblem problem = WriteProblem::SystemError;
    if (path.isEmpty())
        problem = WriteProblem::EmptyName;
    else if (target.isDir())
        problem = WriteProblem::IsAFolder;
    else if (!folder.exists())
        problem = WriteProblem::FolderMissing;
    else if (!folder.isDir())
        problem = WriteProblem::NotAFolder;
    else if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        problem = WriteProblem::NoPermission;
    return {problem, systemReason};
}

QString japaneseReason(const WriteFailure &failure)
{
    switch (failure.problem) {
    case WriteProblem::EmptyName:
        return QStringLiteral("ファイル名が空です。");
    case WriteProblem::IsAFolder:
        return QStringLiteral("同じ名前のフォルダがあります。");
    case WriteProblem::FolderMissing:
        return QStringLiteral("保存先のフォルダがありません。");
    case WriteProblem::NotAFolder:
        return QStringLiteral("保存先がフォルダではありません。");
    case WriteProblem::NoPermission:
        return QStringLiteral("書き込む権限がありません。");
    case WriteProblem::CannotEncode:
        return QStringLiteral("画像を変換できません。");
    case WriteProblem::SystemError:
        break;
    }
    return QStringLiteral("書き込みに失敗しました（%1）。").arg(failure.systemReason);
}

bool worded(const QString &path, const std::optional<WriteFailure> &failure, QString *errorMessage)
{
    if (failure && errorMessage)
        *errorMessage = japaneseWriteMessage(path, *failure);
    return !failure;
}

} // namespace

QString japaneseWriteMessage(const QString &path, const WriteFailure &failure)
{
    return QStringLiteral("「%1」に保存できませんでした。\n%2")
        .arg(QDir::toNativeSeparators(path), japaneseReason(failure));
}

std::optional<WriteFailure> replaceFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return failureFor(path, QString());
    QSaveFile file(path);
    // A rename into place needs a writable folder; never fall back to writing in place,
    // which could leave a half-written file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failureFor(path, file.errorString());
    // QSaveFile buffers, and an error while emptying its buffer inside commit() (a full disk)
    // would not stop the rename; flushing first makes every short write a failure.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failureFor(path, reason);
    }
    if (!file.commit())
        return failureFor(path, file.errorString());
    return std::nullopt;
}

std::optional<WriteFailure> replaceImageFile(const QString &path, const QImage &image,
                                             ImageFormat format)
{
    const QByteArray bytes = encodeImage(image, format);
    if (bytes.isEmpty())
        return WriteFailure{WriteProblem::CannotEncode, QString()};
    return replaceFile(path, bytes);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage)
{
    return worded(path, replaceFile(path, bytes), errorMessage);
}

bool writeImageFile(const QString &path, const QImage &image, ImageFormat format,
                    QString *errorMessage)
{
    return worded(path, replaceImageFile(path, image, format), errorMessage);
}

} // namespace corvane
