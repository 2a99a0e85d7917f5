#include "linuxplatform.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

const QString kUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");

// An executable script; when it runs, it writes its session id and its parent's process id
// into `marker`, once it has noted them, so the file appears complete.
void writeTool(const QString &path, const QString &marker = {},
               const QByteArray &interpreter = "/bin/sh")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!" + interpreter + "\n");
    if (!marker.isEmpty())
        file.write(QStringLiteral("set -- $(cat /proc/$$/stat)\n"
                                  "echo \"$6 $4\" > '%1.part' && mv '%1.part' '%1'\n")
                       .arg(marker)
                       .toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Whether this process has a child, running or ended but not yet collected.
bool hasChildren()
{
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

} // namespace

class HostPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void findsTool_data();
    void findsTool();
    void startsToolInItsOwnSession_data();
    void startsToolInItsOwnSession();
    void unusableToolShowsMessage_data();
    void unusableToolShowsMessage();
};

void HostPlatformTest::findsTool_data()
{
    QTest::addColumn<QStringList>(
        "files"); // "dir/name", "dir/name-" = not executable, "dir/name/" = a folder
    // dirs by name, ':'-separated; entries starting with '.' stay relative to "a"
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QString>("found"); // "dir/name", or empty for none

    QTest::newRow("none installed") << QStringList{"a/other"} << "a:b" << QString();
    QTest::newRow("tool order beats path order")
        << QStringList{"a/gnome-system-monitor", "b/kinfocenter"} << "a:b"
        << "b/kinfocenter";
    QTest::newRow("hardinfo first of all") << QStringList{"a/kinfocenter", "b/hardinfo"} << "a:b"
                                           << "b/hardinfo";
    QTest::newRow("earlier directory wins for one tool")
        << QStringList{"a/hardinfo", "b/hardinfo"} << "b:a"
        << "b/hardinfo";
    QTest::newRow("not executable is skipped") << QStringList{"a/hardinfo-", "a/kinfocenter"} << "a"
                                               << "a/kinfocenter";
    QTest::newRow("a folder of that name is skipped")
        << QStringList{"a/hardinfo/", "b/gnome-system-monitor"} << "a:b"
        << "b/gnome-system-monitor";
    QTest::newRow("empty entries are not the working directory")
        << QStringList{"a/hardinfo"} << "::" << QString();
    QTest::newRow("relative entries are not searched")
        << QStringList{"a/hardinfo"} << ".:../a" << QString();
    QTest::newRow("last entry is searched") << QStringList{"b/hardinfo"} << "a:b"
                                            << "b/hardinfo";
}

void HostPlatformTest::findsTool()
{
    QFETCH(QStringList, files);
    QFETCH(QString, searchPath);
    QFETCH(QString, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    for (QString file : files) {
        const bool folder = file.endsWith('/');
        const bool executable = !file.endsWith('-');
        file.chop(folder || !executable ? 1 : 0);
        QVERIFY(dir.mkpath(QFileInfo(file).path()));
        if (folder) {
            QVERIFY(dir.mkpath(file));
        } else {
            writeTool(dir.filePath(file));
            if (!executable)
                QVERIFY(QFile::setPermissions(dir.filePath(file), QFile::ReadOwner));
        }
    }
    QStringList dirs = searchPath.split(':');
    for (QString &entry : dirs)
        if (!entry.isEmpty() && !entry.startsWith('.'))
            entry = dir.filePath(entry);
    // The working directory holds a tool too, which an empty entry must not find.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.filePath("a"));
    const std::string tool = findSystemInformationTool(dirs.join(':').toStdString());
    QDir::setCurrent(oldCwd);

    QCOMPARE(QString::fromStdString(tool), found.isEmpty() ? QString() : dir.filePath(found));
}

void HostPlatformTest::startsToolInItsOwnSession_data()
{
    QTest::addColumn<QString>("folder");

    QTest::newRow("plain folder") << "bin";
    // A shell would run the second command; the tool is started as one program.
    QTest::newRow("folder named like a command") << "bin; touch injected";
}

void HostPlatformTest::startsToolInItsOwnSession()
{
    QFETCH(QString, folder);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkpath(folder));
    const QString marker = dir.filePath("started");
    writeTool(dir.filePath(folder + "/kinfocenter"), marker);
    QStringList messages;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(root.path());

    startLinuxSystemInformation(
        dir.filePath(folder).toStdString(),
        [&](const std::string &message) { messages << QString::fromStdString(message); });

    QTRY_VERIFY(QFile::exists(marker));
    QDir::setCurrent(oldCwd);
    QVERIFY(messages.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("injected")));
    QFile file(marker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList ids = QString::fromLatin1(file.readAll()).simplified().split(' ');
    QCOMPARE(ids.size(), 2);
    // A session of its own, so that it outlives the editor's terminal, and not a child of
    // the editor, so that no zombie stays behind while the editor runs.
    QVERIFY(ids[0].toLongLong() != qint64(getsid(0)));
    QVERIFY(ids[1].toLongLong() != qint64(getpid()));
    QTRY_VERIFY(!hasChildren());
}

void HostPlatformTest::unusableToolShowsMessage_data()
{
    QTest::addColumn<bool>("installed");

    QTest::newRow("no tool on the search path") << false;
    // Executable, but its interpreter is missing: the start itself fails.
    QTest::newRow("tool that cannot be executed") << true;
}

void HostPlatformTest::unusableToolShowsMessage()
{
    QFETCH(bool, installed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    if (installed)
        writeTool(QDir(root.path()).filePath("hardinfo"), {}, "/nonexistent/interpreter");
    QStringList messages;

    startLinuxSystemInformation(root.path().toStdString(), [&](const std::string &message) {
        messages << QString::fromStdString(message);
    });

    QCOMPARE(messages, QStringList{kUnavailable});
    QTRY_VERIFY(!hasChildren());
}

QTEST_GUILESS_MAIN(HostPlatformTest)
#include "tst_hostplatform.moc"
