/*
 * Starts the built editor, whose path comes in as the macro CORVANE_EDITOR, and judges it by its
 * exit code, standard output and standard error. The expected codes are 0 for an answer, 1 for an
 * answer that could not be written and 2 for an unknown option. Each _data slot fills the table
 * from which Qt Test runs the slot of the same name, once per row. Every run gets a new QProcess,
 * so nothing carries over from one to the next.
 */
#include <QProcess>
#include <QtTest>

// The editor's --help and --version, run as the real program with no display at all: an
// editor that opened its window instead could not start there.
class EditorOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void lostAnswerIsAnError();
    void unknownOptionsAreRefused_data();
    void unknownOptionsAreRefused();

private:
    static QProcessEnvironment noDisplay();
};

// Starts from the full environment so that the likes of PATH still reach the editor.
// QT_QPA_PLATFORM goes as well because a value such as offscreen would let a window open without a
// display.
QProcessEnvironment EditorOptionsTest::noDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

void EditorOptionsTest::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("answer"); // a pattern for the whole of standard output
    const QString help = QStringLiteral("^使い方: corvane-button-editor .*--version.*\n$");
    const QString version = QStringLiteral("^corvane-button-editor \\d+\\.\\d+\\.\\d+\n$");
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    QTest::newRow("the first one wins") << QStringList{"--version", "--help"} << version;
    QTest::newRow("after Qt's own options") << QStringList{"-platform", "xcb", "--help"} << help;
    // -reverse takes no value, --style=fusion carries its own and -stylesheet takes the next
    // argument, so a.qss has to be skipped too.
    QTest::newRow("after Qt's flags and joined options")
        << QStringList{"-reverse", "--style=fusion", "-stylesheet", "a.qss", "--version"}
        << version;
    QTest::newRow("before an unknown option") << QStringList{"--help", "--size"} << help;
}

void EditorOptionsTest::unknownOptionsAreRefused_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("quoted"); // as standard error shows it
    QTest::newRow("long") << QByteArray("--size") << QByteArray("--size");
    QTest::newRow("short") << QByteArray("-x") << QByteArray("-x");
    QTest::newRow("with a value") << QByteArray("--size=2") << QByteArray("--size=2");
    // The joined form works for --style=fusion in the other table but not for -platform, whose
    // value must be an argument of its own.
    QTest::newRow("like a joined Qt option")
        << QByteArray("-platform=xcb") << QByteArray("-platform=xcb");
    QTest::newRow("a Qt option's start") << QByteArray("--plat") << QByteArray("--plat");
    // The escape byte and the tab are spelled out while the printable [2J stays, so showing the
    // message cannot clear the terminal.
    QTest::newRow("control characters")
        << QByteArray("--a\x1b[2J\t") << QByteArray("--a\\x1B[2J\\x09");
    QTest::newRow("C1 control") << QByteArray("--a\u0085") << QByteArray("--a\\xC2\\x85");
    QTest::newRow("not UTF-8") << QByteArray("--\xff\xc3") << QByteArray("--\\xFF\\xC3");
    QTest::newRow("Japanese") << QByteArray("--ヘルプ") << QByteArray("--ヘルプ");
    QTest::newRow("64 characters")
        << QByteArray("--") + QByteArray(62, 'a') << QByteArray("--") + QByteArray(62, 'a');
    // The limit counts characters, not bytes: 2 dashes, 60 a's and ああ make 64, and the last a
    // gives way to the ellipsis.
    QTest::newRow("65 characters") << QByteArray("--") + QByteArray(60, 'a') + "ああa"
                                   << QByteArray("--") + QByteArray(60, 'a') + "ああ…";
}

void EditorOptionsTest::unknownOptionsAreRefused()
{
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, quoted);
    const QByteArray usage = "使い方: corvane-button-editor [--help | --version]\n";
    // Alone, and after Qt's options and before --help: the first that decides wins.
    for (const QList<QByteArray> &arguments :
         {QList<QByteArray>{argument}, QList<QByteArray>{"-platform", "xcb", argument, "--help"}}) {
        // The shell's printf makes each argument from octal escapes, so that bytes that are
        // not UTF-8 reach the editor as they are.
        QString script = QStringLiteral("exec \"$0\"");
        for (const QByteArray &bytes : arguments) {
            script += QStringLiteral(" \"$(printf '");
            // For -x this gives printf '\055\170'. The cast to uchar keeps bytes from 0x80 up
            // within three octal digits, as a negative char would widen to a huge number.
            for (const char byte : bytes)
                script += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
            script += QStringLiteral("')\"");
        }
        QProcess editor;
        editor.setProcessEnvironment(noDisplay());
        // The shell takes the argument after the script as $0, and exec replaces the shell with
        // the editor, so the exit code and the output are the editor's own.
        editor.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), script, QStringLiteral(CORVANE_EDITOR)});
        QVERIFY(editor.waitForFinished(30000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 2);
        QCOMPARE(editor.readAllStandardError(),
                 "corvane-button-editor: 不明なオプション「" + quoted + "」\n" + usage);
        QCOMPARE(editor.readAllStandardOutput(), QByteArray());
    }
}

void EditorOptionsTest::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, answer);
    QProcess editor;
    editor.setProcessEnvironment(noDisplay());
    editor.start(QStringLiteral(CORVANE_EDITOR), arguments);
    QVERIFY(editor.waitForFinished(30000));
    const QString out = QString::fromUtf8(editor.readAllStandardOutput());
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
    QVERIFY2(QRegularExpression(answer, QRegularExpression::DotMatchesEverythingOption)
                 .match(out)
                 .hasMatch(),
             qPrintable(out));
    QCOMPARE(editor.readAllStandardError(), QByteArray());
}

void EditorOptionsTest::lostAnswerIsAnError()
{
    // A full device takes nothing, as a full disk would.
    for (const char *option : {"--help", "--version"}) {
        QProcess editor;
        editor.setProcessEnvironment(noDisplay());
        editor.setStandardOutputFile(QStringLiteral("/dev/full"));
        editor.start(QStringLiteral(CORVANE_EDITOR), {QLatin1String(option)});
        QVERIFY(editor.waitForFinished(30000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        // The answer is short enough to sit in a buffer, so the error may come only at the flush;
        // an editor that ignored it there would end with 0.
        QCOMPARE(editor.exitCode(), 1);
        QVERIFY(editor.readAllStandardError().contains("corvane-button-editor: "));
    }
}

QTEST_GUILESS_MAIN(EditorOptionsTest)
#include "tst_editor_options.moc"
