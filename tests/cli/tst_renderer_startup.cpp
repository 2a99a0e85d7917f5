/*
 * Runs the built executable as a child process under environments whose Qt platform cannot start,
 * and compares exit status, standard output and standard error with exact expected values. A test
 * row gets a new temporary directory from init(), picks its platform through withPlatform(), and
 * passes both to render(). Drawing calls must fail with one exact message and leave no file
 * behind, while help and version calls must succeed under the same environments. displayless() is
 * the base for these environments, so the desktop session the tests run in does not affect the
 * outcome.
 */
#include "processrun.h"

#include <QtTest>

// How the installed program starts: the Qt platform it needs, and what it answers without one.
class RendererStartupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void platformThatCannotStartIsNamed_data();
    void platformThatCannotStartIsNamed();
    void helpAndVersionNeedNoPlatform_data();
    void helpAndVersionNeedNoPlatform();

private:
    using Result = corvane::test::ProcessResult;
    Result render(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        return corvane::test::runProcess(QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments,
                                         environment, m_dir->path());
    }
    static QProcessEnvironment displayless();
    // The environment of a row: no display, QT_QPA_PLATFORM as given (unset when empty), a
    // Wayland socket that no compositor listens on.
    QProcessEnvironment withPlatform(const QString &platform) const;

    // Replaced before each data row. The old QTemporaryDir deletes its folder when destroyed, so a
    // file left by one row cannot upset the empty-folder check of the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void RendererStartupTest::init()
{
    // Under the build folder, like everything the tests write.
    m_dir = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/startup-XXXXXX"));
    QVERIFY(m_dir->isValid());
}

QProcessEnvironment RendererStartupTest::displayless()
{
    // Starts from the caller's variables so that the rest, such as library paths, still reach the
    // child; just the names that select or locate a display are taken out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QProcessEnvironment RendererStartupTest::withPlatform(const QString &platform) const
{
    QProcessEnvironment environment = displayless();
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // A relative WAYLAND_DISPLAY is looked up inside XDG_RUNTIME_DIR. Pointing that at the row's
    // own folder means the socket cannot exist, even on a machine with a running compositor.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("no-compositor"));
    return environment;
}

namespace {

const QByteArray kFromVariable = "corvane-button: cannot start the Qt platform \"%1\" that "
                                 "QT_QPA_PLATFORM names; unset QT_QPA_PLATFORM to draw "
                                 "without a display\n";

QByteArray fromVariable(const char *platform)
{
    // replace() edits in place, so it works on a copy and the shared constant keeps its %1 for the
    // next row.
    return QByteArray(kFromVariable).replace("%1", platform);
}

} // namespace

void RendererStartupTest::platformThatCannotStartIsNamed_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("before"); // arguments before the drawing ones
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("misspelt") << "xbc" << QStringList() << fromVariable("xbc");
    QTest::newRow("xcb without a display") << "xcb" << QStringList() << fromVariable("xcb");
    QTest::newRow("wayland without a compositor")
        << "wayland" << QStringList() << fromVariable("wayland");
    QTest::newRow("a list of them")
        << "wayland;xcb" << QStringList() << fromVariable("wayland;xcb");
    // The variable holds a real escape byte, but the message must spell it as the four characters
    // \x1B, so a terminal showing the error does not act on it.
    QTest::newRow("control characters") << "x\x1b[2J" << QStringList() << fromVariable("x\\x1B[2J");
    const QByteArray fromArgument = "corvane-button: cannot start the Qt platform \"xbc\" that "
                                    "-platform names; leave -platform out to draw without a "
                                    "display\n";
    QTest::newRow("-platform") << QString() << QStringList{"-platform", "xbc"} << fromArgument;
    // The variable names a platform different from the argument's, so the message shows which one
    // was taken: it must blame -platform and xbc, not offscreen.
    QTest::newRow("--platform over the variable")
        << "offscreen" << QStringList{"--platform", "xbc"} << fromArgument;
}

void RendererStartupTest::platformThatCannotStartIsNamed()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, before);
    QFETCH(QByteArray, message);
    const QStringList drawing{"--template", "1", "--text", "A", "--output", "a.bmp"};
    for (const QStringList &arguments :
         {drawing, QStringList{"--batch", "-", "--output-dir", "."}, QStringList{"--size", "2"}}) {
        const Result r = render(before + arguments, withPlatform(platform));
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err, message);
        QCOMPARE(r.out, QByteArray());
        // Hidden files are listed too, so a leftover temporary file with a leading dot fails the
        // row as surely as a.bmp would.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // The same call draws once the platform is the renderer's own.
    const Result drawn = render(drawing, withPlatform(QString()));
    QCOMPARE(drawn.err, QByteArray());
    QCOMPARE(drawn.status, 0);
}

void RendererStartupTest::helpAndVersionNeedNoPlatform_data()
{
    QTest::addColumn<QString>("platform");
    for (const char *platform : {"xbc", "xcb", "wayland"})
        QTest::newRow(platform) << QString::fromLatin1(platform);
}

void RendererStartupTest::helpAndVersionNeedNoPlatform()
{
    QFETCH(QString, platform);
    const Result version = render({"--version"}, withPlatform(platform));
    QCOMPARE(version.status, 0);
    QCOMPARE(version.err, QByteArray());
    QCOMPARE(version.out, QByteArray("corvane-button 1.0.0\n"));

    // This run has neither a platform nor a Wayland socket set, and its text is the reference that
    // the three help spellings below must match byte for byte.
    const Result usual = render({"--help"}, displayless());
    QCOMPARE(usual.status, 0);
    QVERIFY2(usual.out.startsWith("Usage: " CORVANE_BUTTON_EXECUTABLE " [options]\n"),
             usual.out.constData());
    QVERIFY(usual.out.contains("Exit status:"));
    for (const char *option : {"--help", "--help-all", "-h"}) {
        const Result help = render({option}, withPlatform(platform));
        QCOMPARE(help.status, 0);
        QCOMPARE(help.err, QByteArray());
        QCOMPARE(help.out, usual.out);
    }
}

// Uses a QCoreApplication, so the test itself starts without a display; applicationDirPath() in
// init() needs that object to exist.
QTEST_GUILESS_MAIN(RendererStartupTest)
#include "tst_renderer_startup.moc"
