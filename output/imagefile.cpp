#include "imagefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

namespace {

// Qt reports file errors in English; the user is told in Japanese, most likely cause first.
QString failureReason(const QString &path, const QString &qtReason)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (path.isEmpty())
        return QStringLiteral("ファイル名が空です。");
    if (target.isDir())
        return QStringLiteral("同じ名前のフォルダがあります。");
    if (!folder.exists())
        return QStringLiteral("保存先のフォルダがありません。");
    if (!folder.isDir())
        return QStringLiteral("保存先がフォルダではありません。");
    if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        return QStringLiteral("書き込む権限がありません。");
    return QStringLiteral("書き込みに失敗しました（%1）。").arg(qtReason);
}

bool fail(const QString &path, const QString &qtReason, QString *errorMessage)
{
    if (errorMessage) {
        *errorMessage = QStringLiteral("「%1」に保存できませんでした。\n%2")
                            .arg(QDir::toNativeSeparators(path), failureReason(path, qtReason));
    }
    return false;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return fail(path, QString(), errorMessage);
    QSaveFile file(path);
    // A rename into place needs a writable folder; never fall back to writing in place,
    // which could leave a half-written file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, file.errorString(), errorMessage);
    // QSaveFile buffers, and an error while emptying its buffer inside commit() (a full disk)
    // would not stop the rename; flushing first makes every short write a failure.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(path, reason, errorMessage);
    }
    if (!file.commit())
        return fail(path, file.errorString(), errorMessage);
    return true;
}

bool writeImageFile(const QString &path, const QImage &image, ImageFormat format,
                    QString *errorMessage)
{
    const QByteArray bytes = encodeImage(image, format);
    if (bytes.isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("「%1」に保存できませんでした。\n画像を変換できません。")
                                .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return writeFileAtomically(path, bytes, errorMessage);
}

} // namespace corvane
