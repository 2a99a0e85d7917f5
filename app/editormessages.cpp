/*
 * Turns the failure records of saving and printing into the sentences shown in the editor's
 * message boxes. A switch on the record's problem picks the reason, filled in from its other
 * fields where the sentence has a placeholder, and the message functions put what failed in front
 * of it. Texts pass through tr(), so an installed translation can replace them, and paths are
 * shown with the platform's separators. Nothing is kept between calls.
 */
#include "editormessages.h"

#include "printentry.h"

#include <QCoreApplication>
#include <QDir>

namespace corvane {

namespace {

// The translation context of the texts below, as a class gives its own to tr().
struct EditorMessages {
    // The macro's argument is the context name used for lookup, so renaming it detaches existing
    // translations.
    Q_DECLARE_TR_FUNCTIONS(EditorMessages)
};

QString writeReason(const WriteFailure &failure)
{
    switch (failure.problem) {
    case WriteProblem::EmptyName:
        return EditorMessages::tr("ファイル名が空です。");
    case WriteProblem::IsAFolder:
        return EditorMessages::tr("同じ名前のフォルダがあります。");
    case WriteProblem::FolderMissing:
        return EditorMessages::tr("保存先のフォルダがありません。");
    case WriteProblem::NotAFolder:
        return EditorMessages::tr("保存先がフォルダではありません。");
    case WriteProblem::NoPermission:
        return EditorMessages::tr("書き込む権限がありません。");
    case WriteProblem::NoSpace:
        return EditorMessages::tr("空き容量がありません。");
    case WriteProblem::ReadOnlyFileSystem:
        return EditorMessages::tr("保存先は読み取り専用です。");
    case WriteProblem::NotAFile:
        return EditorMessages::tr("同じ名前の、ファイルではないものがあります。");
    case WriteProblem::NameTooLong:
        return EditorMessages::tr("パスまたはその中の名前が長すぎます。");
    case WriteProblem::NoReader:
        return EditorMessages::tr("このパイプを読んでいるプログラムがありません。");
    case WriteProblem::CannotEncode:
        return EditorMessages::tr("画像を変換できません。");
    case WriteProblem::SystemError:
        break;
    }
    // Reached by SystemError and by a problem the switch does not list; only this sentence uses
    // systemReason.
    return EditorMessages::tr("書き込みに失敗しました（%1）。").arg(failure.systemReason);
}

QString nativePaths(const QStringList &paths)
{
    QStringList shown;
    for (const QString &path : paths)
        shown << QDir::toNativeSeparators(path);
    // The separator is translatable too: /a and /b give "/a、/b", one path stands alone, and an
    // empty list gives an empty string.
    return shown.join(EditorMessages::tr("、"));
}

} // namespace

QString saveFailureMessage(const QString &path, const WriteFailure &failure)
{
    // Both values go into one arg() call, which fills the placeholders in a single pass. With
    // chained calls, a file named "a%2.bmp" would have the reason inserted into its name.
    return EditorMessages::tr("「%1」に保存できませんでした。\n%2")
        .arg(QDir::toNativeSeparators(path), writeReason(failure));
}

QString printFailureReason(const PrintFailure &failure)
{
    switch (failure.problem) {
    case PrintProblem::ServiceUnreachable:
        return EditorMessages::tr("印刷サービスに接続できません。");
    case PrintProblem::NoDefaultPrinter:
        return EditorMessages::tr("既定のプリンタが設定されていません。");
    case PrintProblem::DefaultPrinterMissing:
        return EditorMessages::tr("既定のプリンタ「%1」が見つかりません。").arg(failure.name);
    case PrintProblem::NotAcceptingJobs:
        return EditorMessages::tr("プリンタ「%1」は印刷ジョブを受け付けていません。")
            .arg(failure.name);
    case PrintProblem::Stopped:
        return EditorMessages::tr("プリンタ「%1」は停止しています。").arg(failure.name);
    case PrintProblem::DeviceUnavailable:
        return EditorMessages::tr("プリンタ「%1」を使用できません。").arg(failure.name);
    case PrintProblem::ModuleNotFound:
        return EditorMessages::tr("印刷モジュールが見つかりません（%1）。")
            .arg(nativePaths(failure.searched));
    case PrintProblem::ModuleNotLoaded:
        return EditorMessages::tr("印刷モジュール「%1」を読み込めません。（%2）")
            .arg(QDir::toNativeSeparators(failure.name), failure.detail);
    // Shares its outer sentence with ModuleNotLoaded, so both use one translation; the missing
    // function's name is composed first and becomes %2.
    case PrintProblem::EntryPointMissing:
        return EditorMessages::tr("印刷モジュール「%1」を読み込めません。（%2）")
            .arg(QDir::toNativeSeparators(failure.name),
                 EditorMessages::tr("関数 %1 が見つかりません")
                     .arg(QLatin1String(kPrintImageEntry)));
    case PrintProblem::ServiceError:
        break;
    }
    const QString sentence = EditorMessages::tr("印刷サービスがエラーを報告しました。");
    // Empty detail leaves out the brackets; a detail of "x" appends "（x）".
    return failure.detail.isEmpty() ? sentence
                                    : sentence + EditorMessages::tr("（%1）").arg(failure.detail);
}

// The line break belongs to the translated text, so a translation has to keep it.
QString printFailureMessage(const PrintFailure &failure)
{
    return EditorMessages::tr("印刷できませんでした。\n") + printFailureReason(failure);
}

} // namespace corvane
