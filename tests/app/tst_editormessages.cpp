/*
 * Compares the Japanese text from saveFailureMessage, printFailureReason and printFailureMessage
 * with the full expected wording, so a changed word, bracket or line break fails. A row of a _data
 * table gives a problem and the details that go with it; the slot of the same name packs them into
 * a WriteFailure or PrintFailure and passes that to the function under test. The print table
 * checks the reason alone, and a separate slot checks the line that stands above it. The failures
 * are made up by hand, so no file is written and no printer is needed.
 */
#include "editormessages.h"

#include <QDir>
#include <QTest>

using namespace corvane;

// The editor's Japanese words for what writing and printing report, exactly as the message
// boxes show them.
class EditorMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void saveFailures_data();
    void saveFailures();
    void printFailures_data();
    void printFailures();
    void printMessageLeadsWithWhatFailed();
};

void EditorMessagesTest::saveFailures_data()
{
    QTest::addColumn<WriteProblem>("problem");
    QTest::addColumn<QString>("reason");
    // Values must be streamed in the order and types of the addColumn calls; the helper keeps that
    // in one place.
    const auto row = [](const char *tag, WriteProblem problem, const char *reason) {
        QTest::newRow(tag) << problem << QString::fromUtf8(reason);
    };
    row("empty name", WriteProblem::EmptyName, "ファイル名が空です。");
    row("is a folder", WriteProblem::IsAFolder, "同じ名前のフォルダがあります。");
    row("folder missing", WriteProblem::FolderMissing, "保存先のフォルダがありません。");
    row("not a folder", WriteProblem::NotAFolder, "保存先がフォルダではありません。");
    row("no permission", WriteProblem::NoPermission, "書き込む権限がありません。");
    row("no space", WriteProblem::NoSpace, "空き容量がありません。");
    row("read-only", WriteProblem::ReadOnlyFileSystem, "保存先は読み取り専用です。");
    row("not a file", WriteProblem::NotAFile, "同じ名前の、ファイルではないものがあります。");
    row("name too long", WriteProblem::NameTooLong, "パスまたはその中の名前が長すぎます。");
    row("no reader", WriteProblem::NoReader, "このパイプを読んでいるプログラムがありません。");
    row("cannot encode", WriteProblem::CannotEncode, "画像を変換できません。");
    // Only here do the system's own words show.
    row("system error", WriteProblem::SystemError,
        "書き込みに失敗しました（Input/output error）。");
}

void EditorMessagesTest::saveFailures()
{
    QFETCH(WriteProblem, problem);
    QFETCH(QString, reason);
    const QString path = QStringLiteral("/tmp/ボタン/button.bmp");
    // Every row carries the system's words, so the rows other than the system error also prove
    // that their messages leave them out.
    const WriteFailure failure{problem, QStringLiteral("Input/output error")};
    // On Windows the expected path has backslashes, as in \tmp\ボタン\button.bmp; on Linux it stays
    // as written.
    QCOMPARE(
        saveFailureMessage(path, failure),
        QStringLiteral("「%1」に保存できませんでした。\n").arg(QDir::toNativeSeparators(path)) +
            reason);
}

void EditorMessagesTest::printFailures_data()
{
    QTest::addColumn<PrintProblem>("problem");
    // What the name stands for depends on the problem: a printer, a PDF printer's file or the path
    // of the printing module. The detail holds words from the print service or the loader.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("searched");
    QTest::addColumn<QString>("reason");
    const QString module = QStringLiteral("/opt/lib/corvane-printing.so");
    const QString shown = QDir::toNativeSeparators(module);
    QTest::newRow("service unreachable")
        << PrintProblem::ServiceUnreachable << QString() << QString() << QStringList()
        << QStringLiteral("印刷サービスに接続できません。");
    QTest::newRow("no default") << PrintProblem::NoDefaultPrinter << QString() << QString()
                                << QStringList()
                                << QStringLiteral("既定のプリンタが設定されていません。");
    QTest::newRow("default missing")
        << PrintProblem::DefaultPrinterMissing << QStringLiteral("Office") << QString()
        << QStringList() << QStringLiteral("既定のプリンタ「Office」が見つかりません。");
    QTest::newRow("refuses jobs") << PrintProblem::NotAcceptingJobs << QStringLiteral("Office")
                                  << QString() << QStringList()
                                  << QStringLiteral(
                                         "プリンタ「Office」は印刷ジョブを受け付けていません。");
    QTest::newRow("stopped") << PrintProblem::Stopped << QStringLiteral("Office") << QString()
                             << QStringList()
                             << QStringLiteral("プリンタ「Office」は停止しています。");
    // A device's name is shown as the printing code gives it, a PDF printer's file included.
    QTest::newRow("device unavailable")
        << PrintProblem::DeviceUnavailable << QStringLiteral("/tmp/page.pdf") << QString()
        << QStringList() << QStringLiteral("プリンタ「/tmp/page.pdf」を使用できません。");
    // Without a detail the full-width brackets must go as well, not stay behind empty.
    QTest::newRow("service error, no words")
        << PrintProblem::ServiceError << QStringLiteral("Office") << QString() << QStringList()
        << QStringLiteral("印刷サービスがエラーを報告しました。");
    QTest::newRow("service error, its words")
        << PrintProblem::ServiceError << QStringLiteral("Office") << QStringLiteral("Forbidden")
        << QStringList() << QStringLiteral("印刷サービスがエラーを報告しました。（Forbidden）");
    // The paths come from the searched list, in its order and joined with 、, while the name stays
    // empty.
    QTest::newRow("module not found")
        << PrintProblem::ModuleNotFound << QString() << QString()
        << QStringList{QStringLiteral("/a/corvane-printing.so"), module}
        << QStringLiteral("印刷モジュールが見つかりません（%1、%2）。")
               .arg(QDir::toNativeSeparators(QStringLiteral("/a/corvane-printing.so")), shown);
    QTest::newRow("module not loaded")
        << PrintProblem::ModuleNotLoaded << module << QStringLiteral("invalid ELF header")
        << QStringList()
        << QStringLiteral("印刷モジュール「%1」を読み込めません。（invalid ELF header）")
               .arg(shown);
    // The module is there but lacks the function, whose name comes from the message code, as the
    // detail is empty here.
    QTest::newRow("entry point missing")
        << PrintProblem::EntryPointMissing << module << QString() << QStringList()
        << QStringLiteral("印刷モジュール「%1」を読み込めません。（関数 corvane_print_image "
                          "が見つかりません）")
               .arg(shown);
}

void EditorMessagesTest::printFailures()
{
    QFETCH(PrintProblem, problem);
    QFETCH(QString, name);
    QFETCH(QString, detail);
    QFETCH(QStringList, searched);
    QFETCH(QString, reason);
    // The list of paths is not among the constructor's arguments here, so it is set afterwards; it
    // is empty in all rows but "module not found".
    PrintFailure failure(problem, name, detail);
    failure.searched = searched;
    QCOMPARE(printFailureReason(failure), reason);
}

void EditorMessagesTest::printMessageLeadsWithWhatFailed()
{
    // The failure is given by its problem alone, and a line break, not a space, parts the lead
    // from the reason.
    QCOMPARE(printFailureMessage(PrintFailure(PrintProblem::ServiceUnreachable)),
             QStringLiteral("印刷できませんでした。\n印刷サービスに接続できません。"));
}

QTEST_MAIN(EditorMessagesTest)
#include "tst_editormessages.moc"
