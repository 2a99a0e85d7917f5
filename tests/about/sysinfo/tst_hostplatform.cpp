/*
 * Checks the Linux platform against temporary folders filled with small shell scripts that stand
 * for the installed tools. Each test builds its own host from a message callback and a search
 * path, then uses it either through `readRegistryValue`, which here yields the path of the tool
 * found, or through the services, or through the whole launcher. A started script proves itself by
 * creating a marker file. That happens in another process, so the tests poll for the marker rather
 * than look once.
 */
#include "linuxplatform.h"
#include "sysinfo.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

// An executable script that leaves `marker` behind when it runs.
void writeTool(const QString &path, const QString &marker = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    if (!marker.isEmpty())
        file.write(QStringLiteral("echo started > '%1'\n").arg(marker).toUtf8());
    // Closing writes out the buffered text, so the script is complete before a test can start it.
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class HostPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void findsTool_data();
    void findsTool();
    void ordinaryFile_data();
    void ordinaryFile();
    void startsWithoutShell();
    void launchesInstalledTool();
    void noToolShowsMessage();
};

// Each row lists the files to create, the search path and the tool that must win. The suffixes are
// undone in `findsTool`: "a/hardinfo-" becomes a/hardinfo without its execute bit, "a/hardinfo/" a
// folder of that name.
void HostPlatformTest::findsTool_data()
{
    QTest::addColumn<QStringList>(
        "files"); // "dir/name", "dir/name-" = not executable, "dir/name/" = a folder
    // dirs by name, ':'-separated; entries starting with '.' stay relative to "a"
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QString>("found"); // "dir/name", or empty for none

    QTest::newRow("none installed") << QStringList{"a/other"} << "a:b" << QString();
    // Folder a is searched first, yet its gnome-system-monitor loses to kinfocenter in b: the
    // preferred tool counts for more than the earlier folder.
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
    // "::" splits into three empty entries. Shells take an empty entry as the working directory,
    // which is `a` during the lookup and does hold a hardinfo.
    QTest::newRow("empty entries are not the working directory")
        << QStringList{"a/hardinfo"} << "::" << QString();
    // Seen from `a`, both "." and "../a" lead to the folder with hardinfo, so a search that
    // accepted relative entries would find it.
    QTest::newRow("relative entries are not searched")
        << QStringList{"a/hardinfo"} << ".:../a" << QString();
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
        // Creates the parent folder. Each row names something in `a`, so that folder exists when
        // it becomes the working directory below.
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
    // Plain names become absolute paths in the temporary folder; empty and dotted entries are
    // passed on untouched, as they are what some rows test.
    for (QString &entry : dirs)
        if (!entry.isEmpty() && !entry.startsWith('.'))
            entry = dir.filePath(entry);
    // The working directory holds a tool too, which an empty entry must not find.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.filePath("a"));

    auto host = makeLinuxPlatform({}, dirs.join(':').toStdString());
    const SysInfoPlatform platform = host->platform();
    std::string value = "stale";
    const bool result = readRegistryValue(platform.registry, platform.codePage, kHkeyLocalMachine,
                                          kMsinfoKey, kMsinfoValue, value);
    // The working directory belongs to the whole process. It is restored before the comparisons,
    // because a failed one leaves the function and the next rows would start in a deleted folder.
    QDir::setCurrent(oldCwd);

    QCOMPARE(result, !found.isEmpty());
    QCOMPARE(QString::fromStdString(value), found.isEmpty() ? QString() : dir.filePath(found));

    // The folder entry has no answer here, whatever tools are installed, and the failed read must
    // also clear the old text.
    std::string folder = "stale";
    QVERIFY(!readRegistryValue(platform.registry, platform.codePage, kHkeyLocalMachine,
                               kMsinfoLocationKey, kMsinfoLocationValue, folder));
    QVERIFY(folder.empty());
}

void HostPlatformTest::ordinaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ordinary");

    QTest::newRow("plain file") << "tool" << true;
    // The link is judged by its target, so a tool installed as a symbolic link still counts.
    QTest::newRow("link to a plain file") << "link" << true;
    // A leading dot is what hides a file here, matching the hidden attribute that the Windows file
    // test refuses.
    QTest::newRow("hidden file") << ".tool" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing") << "absent" << false;
    QTest::newRow("empty path") << QString() << false;
}

void HostPlatformTest::ordinaryFile()
{
    QFETCH(QString, name);
    QFETCH(bool, ordinary);

    QTemporaryDir root;
    QDir dir(root.path());
    writeTool(dir.filePath("tool"));
    writeTool(dir.filePath(".tool"));
    QVERIFY(dir.mkdir("folder"));
    QVERIFY(QFile::link(dir.filePath("tool"), dir.filePath("link")));

    auto host = makeLinuxPlatform({}, std::string());
    // Joined to the folder, an empty name would give the folder's own path, which another row
    // covers; this one must pass a truly empty string.
    const std::string path = name.isEmpty() ? std::string() : dir.filePath(name).toStdString();
    QCOMPARE(host->platform().services.isOrdinaryFile(path), ordinary);
}

void HostPlatformTest::startsWithoutShell()
{
    QTemporaryDir root;
    QDir dir(root.path());
    const QString marker = dir.filePath("started");
    const QString injected = dir.filePath("injected");
    writeTool(dir.filePath("tool"), marker);
    auto host = makeLinuxPlatform({}, std::string());
    SysInfoServices &services = host->platform().services;

    // A shell would run the second command; a plain start finds no such program.
    QVERIFY(!services.startProgram(dir.filePath("tool").toStdString() + "; touch " +
                                   injected.toStdString()));
    QVERIFY(!services.startProgram(dir.filePath("absent").toStdString()));
    QVERIFY(!services.startProgram(std::string()));
    // The same script starts once its path is given alone, which shows that the refusals above
    // were due to the paths and not to the script.
    QVERIFY(services.startProgram(dir.filePath("tool").toStdString()));
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(!QFile::exists(injected));
}

void HostPlatformTest::launchesInstalledTool()
{
    QTemporaryDir root;
    QDir dir(root.path());
    const QString marker = dir.filePath("started");
    // The only tool on the search path, so the marker can come from nothing else.
    writeTool(dir.filePath("kinfocenter"), marker);
    QStringList messages;
    auto host = makeLinuxPlatform(
        [&](const std::string &message) { messages << QString::fromStdString(message); },
        root.path().toStdString());

    startSystemInformation(host->platform());

    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(messages.isEmpty());
}

void HostPlatformTest::noToolShowsMessage()
{
    QTemporaryDir root;
    QStringList messages;
    auto host = makeLinuxPlatform(
        [&](const std::string &message) { messages << QString::fromStdString(message); },
        root.path().toStdString());

    startSystemInformation(host->platform());

    // Comparing the whole list also catches a second message. The folder on the search path is
    // empty, so the launcher finds nothing to start.
    QCOMPARE(messages, QStringList{QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません")});
}

QTEST_GUILESS_MAIN(HostPlatformTest)
#include "tst_hostplatform.moc"
