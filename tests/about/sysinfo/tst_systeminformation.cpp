/*
 * Runs startSystemInformation against an in-memory registry and fake services, then checks which
 * keys it opened, which files it tested, what it tried to start and what it told the user. Each
 * test fills a MemoryRegistry, wraps it in a registry that counts open keys, and hands it over
 * with a code page and a FakeServices. The rows of launch_data drive launch through the choice
 * between the two registry entries. The other tests cover a repeated call and exceptions thrown
 * from inside a step.
 */
#include "iconvcodepage.h"
#include "memoryregistry.h"
#include "registrycases.h"
#include "sysinfo.h"

#include <QStringList>
#include <QTest>

#include <set>
#include <stdexcept>

using namespace corvane;
using namespace corvane::testing;

namespace {

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Records every request; answers from the sets it was given.
class FakeServices : public SysInfoServices {
public:
    std::set<std::string> ordinaryFiles;
    std::set<std::string> startable;
    bool fileTestThrows = false;

    QStringList fileTests, starts, messages;

    bool isOrdinaryFile(const std::string &path) override
    {
        // Recorded before the throw, so a test that raises still leaves its path in the list.
        fileTests << text(path);
        if (fileTestThrows)
            throw std::runtime_error("bad path");
        return ordinaryFiles.contains(path);
    }
    bool startProgram(const std::string &path) override
    {
        // Logged whether or not the path can start, so failed attempts are visible too.
        starts << text(path);
        return startable.contains(path);
    }
    void showMessage(const std::string &message) override { messages << text(message); }
};

// Remembers which keys were asked for, to show the second entry left unread.
class KeyLog : public CountingRegistry {
public:
    using CountingRegistry::CountingRegistry;
    QStringList opened;
    bool throwOnOpen = false;

    RegStatus openKey(RegKey root, const std::string &subKey, std::uint32_t options,
                      std::uint32_t access, RegKey &key) override
    {
        // Logged before the open is tried, so the list also holds keys that do not exist and keeps
        // the order of the attempts.
        opened << text(subKey);
        if (throwOnOpen)
            throw std::runtime_error("registry gone");
        return CountingRegistry::openKey(root, subKey, options, access, key);
    }
};

const std::string kTool = "C:\\WINDOWS\\system32\\msinfo32.exe";
const std::string kFolder = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo";
// The lookups in FakeServices are case-sensitive, so this spelling must match the composed path
// exactly, capitals included.
const std::string kFolderTool = kFolder + "\\MSINFO32.EXE";

} // namespace

class SystemInformationTest : public QObject {
    Q_OBJECT

private slots:
    void launch_data();
    void launch();
    void twoClicksStartTwice();
    void raisedFailures_data();
    void raisedFailures();
};

void SystemInformationTest::launch_data()
{
    QTest::addColumn<int>("firstType"); // 0: key and value absent
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second"); // empty: absent
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QStringList>("keysRead");
    QTest::addColumn<QStringList>("fileTests");
    QTest::addColumn<QStringList>("startsTried");

    const QString tool = text(kTool), folder = text(kFolder), folderTool = text(kFolderTool);
    const QStringList both{text(kMsinfoKey), text(kMsinfoLocationKey)};
    const QStringList firstOnly{text(kMsinfoKey)};

    QTest::newRow("first entry starts, second never read")
        << int(kRegSz) << tool << folder << true << true << firstOnly << QStringList()
        << QStringList{tool};
    // Type 0 makes launch create the first key without a value, which sends the search on to the
    // second entry. The composed path is tested for before it is started.
    QTest::newRow("second entry's folder holds the tool")
        << 0 << QString() << folder << true << true << both << QStringList{folderTool}
        << QStringList{folderTool};
    QTest::newRow("second entry's folder lacks the tool")
        << 0 << QString() << folder << false << true << both << QStringList{folderTool}
        << QStringList();
    // The second key is not created at all here, yet it appears in keysRead because the failed
    // open is logged.
    QTest::newRow("both entries missing")
        << 0 << QString() << QString() << false << true << both << QStringList() << QStringList();
    // The second folder does hold the file, so the single start and the single key read show that
    // a failed start is not followed by another try.
    QTest::newRow("first names a missing file, no fallback")
        << int(kRegSz) << tool << folder << true << false << firstOnly << QStringList()
        << QStringList{tool};
    // The startable set holds the tool's path, but the path tried is empty. It is not in the set,
    // so the start fails and the message is expected although the starts column is true.
    QTest::newRow("first is expandable text: empty path fails")
        << int(kRegExpandSz) << tool << folder << true << true << firstOnly << QStringList()
        << QStringList{QString()};
    QTest::newRow("tool in the folder fails to start")
        << 0 << QString() << folder << true << false << both << QStringList{folderTool}
        << QStringList{folderTool};
    // In code page 932 the character ソ is the bytes 83 5C, and 5C is also the backslash. Splitting
    // or trimming the path by single bytes would break this folder name.
    QTest::newRow("Japanese folder")
        << 0 << QString() << QStringLiteral("C:\\ソフト") << true << true << both
        << QStringList{QStringLiteral("C:\\ソフト\\MSINFO32.EXE")}
        << QStringList{QStringLiteral("C:\\ソフト\\MSINFO32.EXE")};
}

void SystemInformationTest::launch()
{
    QFETCH(int, firstType);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, fileThere);
    QFETCH(bool, starts);
    QFETCH(QStringList, keysRead);
    QFETCH(QStringList, fileTests);
    QFETCH(QStringList, startsTried);

    // The registry holds code page bytes while the services take UTF-8. The same converter fills
    // the store and is passed to the call, so both sides agree.
    const IconvCodePage cp932("CP932");
    MemoryRegistry memory;
    // The terminating zero is stored as part of the value's data.
    if (firstType != 0)
        memory.setValue(kHkeyLocalMachine, kMsinfoKey, kMsinfoValue, std::uint32_t(firstType),
                        cp932.toAnsi(first.toStdString()) + '\0');
    else
        memory.createKey(kHkeyLocalMachine, kMsinfoKey); // a fresh system has the empty key
    if (!second.isEmpty())
        memory.setValue(kHkeyLocalMachine, kMsinfoLocationKey, kMsinfoLocationValue, kRegSz,
                        cp932.toAnsi(second.toStdString()) + '\0');
    KeyLog registry(memory);
    FakeServices services;
    // No separator is added, so kMsinfoFileName has to bring its own backslash: C:\ソフト becomes
    // C:\ソフト\MSINFO32.EXE.
    const std::string folderTool = second.toStdString() + kMsinfoFileName;
    if (fileThere)
        services.ordinaryFiles.insert(folderTool);
    if (starts) {
        // With no first entry this adds the empty path. The expandable-text row is not affected,
        // since its first column holds the tool's path.
        services.startable.insert(first.toStdString());
        services.startable.insert(folderTool);
    }

    startSystemInformation({registry, cp932, services});

    QCOMPARE(registry.opened, keysRead);
    QCOMPARE(services.fileTests, fileTests);
    QCOMPARE(services.starts, startsTried);
    // The last path tried decides the outcome. The emptiness test comes first because constLast
    // must not be called on an empty list.
    const bool started = !startsTried.isEmpty() &&
                         services.startable.contains(startsTried.constLast().toStdString());
    QCOMPARE(services.messages,
             started ? QStringList()
                     : QStringList{QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません")});
    // No key may stay open after the call, whichever way it ended.
    QCOMPARE(registry.openKeys(), 0);
}

void SystemInformationTest::twoClicksStartTwice()
{
    const IconvCodePage cp932("CP932");
    MemoryRegistry memory;
    // The path is plain ASCII, which has the same bytes in code page 932, so no conversion is
    // needed.
    memory.setValue(kHkeyLocalMachine, kMsinfoKey, kMsinfoValue, kRegSz, kTool + '\0');
    CountingRegistry registry(memory);
    FakeServices services;
    services.startable.insert(kTool);

    // Both calls share one registry and one set of services, so a start skipped because of the
    // first call would show as a missing entry.
    startSystemInformation({registry, cp932, services});
    startSystemInformation({registry, cp932, services});

    QCOMPARE(services.starts, (QStringList{text(kTool), text(kTool)}));
    QVERIFY(services.messages.isEmpty());
    QCOMPARE(registry.openKeys(), 0);
}

void SystemInformationTest::raisedFailures_data()
{
    QTest::addColumn<bool>("registryThrows");
    QTest::addColumn<bool>("fileTestThrows");
    QTest::newRow("registry raises") << true << false;
    QTest::newRow("file test raises") << false << true;
}

// A failure raised inside any step ends like any other: one message, nothing started.
void SystemInformationTest::raisedFailures()
{
    QFETCH(bool, registryThrows);
    QFETCH(bool, fileTestThrows);

    const IconvCodePage cp932("CP932");
    MemoryRegistry memory;
    // The first key is left out, so the search must go on to the second entry, which is what leads
    // to the file test.
    memory.setValue(kHkeyLocalMachine, kMsinfoLocationKey, kMsinfoLocationValue, kRegSz,
                    kFolder + '\0');
    KeyLog registry(memory);
    registry.throwOnOpen = registryThrows;
    FakeServices services;
    services.fileTestThrows = fileTestThrows;
    // The tool is present and startable, so only the exception can keep the list of starts empty.
    services.ordinaryFiles.insert(kFolderTool);
    services.startable.insert(kFolderTool);

    startSystemInformation({registry, cp932, services});

    QVERIFY(services.starts.isEmpty());
    QCOMPARE(services.messages, QStringList{QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません")});
    QCOMPARE(registry.openKeys(), 0);
}

QTEST_GUILESS_MAIN(SystemInformationTest)
#include "tst_systeminformation.moc"
