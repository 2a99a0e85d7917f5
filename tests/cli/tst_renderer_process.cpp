#include "composer.h"
#include "imageformat.h"

#include <QtTest>

using namespace corvane;

// The installed program as scripts use it: its own process, environment and standard streams.
class RendererProcessTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void rendersWithoutADisplay();
    void exitStatuses_data();
    void exitStatuses();
    void readsTheListFromAPipe();
    void failedWriteKeepsTheExistingFile_data();
    void failedWriteKeepsTheExistingFile();
    void sameBytesOnAnXServer();

private:
    struct Result {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Result start(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment, const QByteArray &input = {});
    Result render(const QStringList &arguments, const QByteArray &input = {})
    {
        return start(QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments, displayless(), input);
    }
    static QProcessEnvironment displayless();
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void RendererProcessTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QProcessEnvironment RendererProcessTest::displayless()
{
    // No display and no platform chosen: the renderer has to pick one that needs no server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

RendererProcessTest::Result RendererProcessTest::start(const QString &program,
                                                       const QStringList &arguments,
                                                       const QProcessEnvironment &environment,
                                                       const QByteArray &input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir->path());
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void RendererProcessTest::rendersWithoutADisplay()
{
    const Result r = render({"--template", "11", "--text", "ABCDE", "--output", "start.bmp"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY(readAll(path(QStringLiteral("start.bmp"))) ==
            encodeImage(composeButtonImage(11, QStringLiteral("ABCDE")), ImageFormat::Bmp));
}

void RendererProcessTest::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorMentions");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QString();
    QTest::newRow("unknown option") << QStringList{"--size", "2"} << 2 << "size";
    QTest::newRow("bad index") << QStringList{"--template", "99", "--text", "A", "--output", "b"}
                               << 2 << "99";
    QTest::newRow("missing folder")
        << QStringList{"--template", "1", "--text", "A", "--output", "none/b.bmp"} << 1
        << "none/b.bmp";
}

void RendererProcessTest::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, errorMentions);
    const Result r = render(arguments);
    QCOMPARE(r.status, status);
    QCOMPARE(r.err.isEmpty(), errorMentions.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(errorMentions), r.err.constData());
    if (status != 0)
        QVERIFY(entries().isEmpty());
}

void RendererProcessTest::readsTheListFromAPipe()
{
    const Result r = render({"--batch", "-", "--output-dir", "."},
                            "# from a script\n0\tA\ta.bmp\n5\tABCDE\tb.bmp\n");
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(entries(), QStringList({"a.bmp", "b.bmp"}));
    QVERIFY(readAll(path(QStringLiteral("b.bmp"))) ==
            encodeImage(composeButtonImage(5, QStringLiteral("ABCDE")), ImageFormat::Bmp));
}

void RendererProcessTest::failedWriteKeepsTheExistingFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("single") << QStringList{"--template", "3",        "--text",
                                           "ABC",        "--output", "keep.bmp"};
    QTest::newRow("batch") << QStringList{"--batch", "list.txt", "--output-dir", "."};
}

void RendererProcessTest::failedWriteKeepsTheExistingFile()
{
    QFETCH(QStringList, arguments);
    writeAll(path(QStringLiteral("keep.bmp")), "the previous button");
    writeAll(path(QStringLiteral("list.txt")), "3\tABC\tkeep.bmp\n");
    // A file size limit of 1 KiB makes the 4838-byte write fail part way, as a full disk
    // would; the signal is ignored so that write() reports the error.
    const QString script = QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"");
    const Result r =
        start(QStringLiteral("/bin/sh"),
              QStringList{"-c", script, QStringLiteral(CORVANE_BUTTON_EXECUTABLE)} + arguments,
              displayless());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("keep.bmp"), r.err.constData());
    QCOMPARE(readAll(path(QStringLiteral("keep.bmp"))), QByteArray("the previous button"));
    QCOMPARE(entries(), QStringList({"keep.bmp", "list.txt"}));
}

void RendererProcessTest::sameBytesOnAnXServer()
{
    // The editor runs on X; its text must come out as the display-less renderer draws it.
    const QString display = qEnvironmentVariable("CORVANE_TEST_DISPLAY");
    if (display.isEmpty())
        QSKIP("CORVANE_TEST_DISPLAY is not set (scripts/test.sh starts an X server)");
    QProcessEnvironment onX = displayless();
    onX.insert(QStringLiteral("DISPLAY"), display);
    onX.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Texts that fit, and wide ones that the replacement face condenses.
    const QByteArray wide[] = {"WWWWW", "MMMMM", "WARP", "W"};
    QByteArray list;
    for (int i = 0; i < kTemplateCount; ++i)
        list += QByteArray::number(i) + "\tAB" + QByteArray::number(i) + "\tb" +
                QByteArray::number(i) + "\n" + QByteArray::number(i) + "\t" + wide[i % 4] + "\tw" +
                QByteArray::number(i) + "\n";
    writeAll(path(QStringLiteral("list.txt")), list);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("x")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("offscreen")));
    const QString program = QStringLiteral(CORVANE_BUTTON_EXECUTABLE);
    QCOMPARE(start(program, {"--batch", "list.txt", "--output-dir", "x"}, onX).status, 0);
    QCOMPARE(render({"--batch", "list.txt", "--output-dir", "offscreen"}).status, 0);
    for (int i = 0; i < kTemplateCount; ++i) {
        for (const QString &name : {QStringLiteral("/b%1").arg(i), QStringLiteral("/w%1").arg(i)}) {
            const QByteArray onScreen = readAll(path(QStringLiteral("x") + name));
            QCOMPARE(onScreen.size(), 4838);
            QVERIFY2(onScreen == readAll(path(QStringLiteral("offscreen") + name)),
                     qPrintable(name));
        }
    }
}

QTEST_MAIN(RendererProcessTest)
#include "tst_renderer_process.moc"
