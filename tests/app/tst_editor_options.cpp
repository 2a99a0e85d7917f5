/*
 * Starts the program named by CORVANE_EDITOR as a child process and checks its exit code and both
 * output streams. Each run gets an environment from noDisplay, so only the child loses its display
 * settings. One test matches the whole answer against a pattern; the other sends the answer to a
 * device that refuses it and expects an error.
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

private:
    static QProcessEnvironment noDisplay();
};

QProcessEnvironment EditorOptionsTest::noDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, since a value such as offscreen would let a window open without a
    // display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

void EditorOptionsTest::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("answer"); // a pattern for the whole of standard output
    // The dot also matches line breaks when this is used, so .* can span several lines of help
    // between the two anchors.
    const QString help = QStringLiteral("^使い方: corvane-button-editor .*--version.*\n$");
    const QString version = QStringLiteral("^corvane-button-editor \\d+\\.\\d+\\.\\d+\n$");
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    QTest::newRow("the first one wins") << QStringList{"--version", "--help"} << version;
    // The xcb platform cannot start without a display, so an answer here shows that the option is
    // handled before Qt loads the platform.
    QTest::newRow("after Qt's own options") << QStringList{"-platform", "xcb", "--help"} << help;
}

void EditorOptionsTest::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, answer);
    QProcess editor;
    editor.setProcessEnvironment(noDisplay());
    editor.start(QStringLiteral(CORVANE_EDITOR), arguments);
    // An editor that stayed open would fail here after 30 seconds.
    QVERIFY(editor.waitForFinished(30000));
    const QString out = QString::fromUtf8(editor.readAllStandardOutput());
    // Checked first because the exit code means nothing after a crash.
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
        // Opening this device succeeds and writing fails. Buffered output may meet the error only
        // when it is flushed, so the editor must notice it there to exit with 1.
        editor.setStandardOutputFile(QStringLiteral("/dev/full"));
        editor.start(QStringLiteral(CORVANE_EDITOR), {QLatin1String(option)});
        QVERIFY(editor.waitForFinished(30000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 1);
        // Only the program's prefix is fixed; the words after it are left open.
        QVERIFY(editor.readAllStandardError().contains("corvane-button-editor: "));
    }
}

QTEST_GUILESS_MAIN(EditorOptionsTest)
#include "tst_editor_options.moc"
