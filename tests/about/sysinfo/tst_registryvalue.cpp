/*
 * Checks `readRegistryValue` and the iconv code page without a Windows registry. The shared table
 * runs against the registry in memory, wrapped in a counter that shows whether keys are closed
 * again. A scripted registry then gives answers that the table cannot produce, such as impossible
 * sizes or an exception. The last test converts text directly, in both directions. Each test
 * builds its own registry and code page, so rows do not affect each other.
 */
#include "iconvcodepage.h"
#include "memoryregistry.h"
#include "registrycases.h"
#include "scriptedregistry.h"
#include "sysinfo.h"

#include <QTest>

#include <stdexcept>

using namespace corvane;
using namespace corvane::testing;
using namespace std::string_literals;

namespace {

// Takes the length from the string, so NULs inside a value take part in the comparison instead of
// ending it.
QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

MemoryRegistry filledRegistry()
{
    MemoryRegistry registry;
    // Created on its own so that the key exists even for rows whose value is never written.
    // Nothing creates kAbsentKey, so opening that one must fail.
    registry.createKey(kHkeyLocalMachine, kCaseKey);
    for (const RegistryCase &c : registryCases())
        if (c.written)
            registry.setValue(kHkeyLocalMachine, c.key, c.valueName, c.type, c.data);
    return registry;
}

} // namespace

class RegistryValueTest : public QObject {
    Q_OBJECT

private slots:
    void contract_data();
    void contract();
    void unusualAnswers_data();
    void unusualAnswers();
    void namesCrossInAnsi();
    void exceptionStillClosesKey();
    void codePage_data();
    void codePage();
};

// Only the index travels as test data; `contract` builds the table again and picks the same row,
// which relies on registryCases() returning the same order each time.
void RegistryValueTest::contract_data()
{
    QTest::addColumn<int>("index");
    const auto cases = registryCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name.c_str()) << int(i);
}

// The same rows run against Wine's registry; both must answer alike.
void RegistryValueTest::contract()
{
    QFETCH(int, index);
    const RegistryCase c = registryCases().at(std::size_t(index));
    MemoryRegistry memory = filledRegistry();
    // Two independent counts watch the keys: this wrapper pairs opens with closes, and the
    // registry below knows its own open handles. Both must be back at zero at the end.
    CountingRegistry registry(memory);

    RegKey key = 0;
    // First the bare query, as in the Windows probe, to show that the registry in memory gives the
    // answers of the table. Without that, a correct result from the reader below would prove
    // little.
    if (registry.openKey(kHkeyLocalMachine, c.key, 0, kKeyRead, key) == kErrorSuccess) {
        unsigned char buffer[kValueBufferSize] = {};
        std::uint32_t type = 0, size = kValueBufferSize;
        const RegStatus status = registry.queryValue(key, c.valueName, type, buffer, size);
        QCOMPARE(status, c.status);
        if (status == kErrorSuccess) {
            QCOMPARE(type, c.type);
            QCOMPARE(size, c.size);
            QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), qsizetype(size)),
                     bytes(c.data).left(qsizetype(size)));
        } else if (status == kErrorMoreData) {
            QCOMPARE(size, c.size);
        }
        // This query goes through the counter too, so its key must be closed before the counts are
        // compared.
        registry.closeKey(key);
    } else {
        QCOMPARE(kErrorFileNotFound, c.status);
    }

    // The probe uses the system's code page, this test iconv's CP932; the expected UTF-8 text is
    // the same for both.
    const IconvCodePage cp932("CP932");
    std::string value = c.valueIn;
    const bool result =
        readRegistryValue(registry, cp932, kHkeyLocalMachine, c.key, c.valueName, value);
    QCOMPARE(result, c.result);
    QCOMPARE(bytes(value), bytes(c.valueOut));
    QCOMPARE(registry.openKeys(), 0);
    QCOMPARE(registry.strayCloses, 0);
    // The counter records these for refused opens as well, so the row with the missing key is
    // checked like the others.
    QCOMPARE(registry.lastOptions, 0u);
    QCOMPARE(registry.lastAccess, kKeyRead);
    QCOMPARE(memory.openHandles(), 0);
}

void RegistryValueTest::unusualAnswers_data()
{
    QTest::addColumn<int>("openStatus");
    QTest::addColumn<int>("queryStatus");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("reportedSize");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("closes");

    const QByteArray big(2000, 'B');
    // ScriptedRegistry sets the key even when it refuses to open it. The expected 0 closes shows
    // that the reader goes by the status and not by the key.
    QTest::newRow("access denied")
        << 5 << 0 << uint(kRegSz) << QByteArray("x") << 1u << false << QByteArray() << 0;
    // The registry claims success but reports 4096 bytes for a buffer of 1024. Trusting that size
    // would read past the end, so the read must fail; the key was opened and still has to be
    // closed.
    QTest::newRow("size past the buffer")
        << 0 << 0 << uint(kRegSz) << big << 4096u << false << QByteArray() << 1;
    // The smallest size that is too large. The table has the other side of the limit, where 1024
    // bytes are accepted.
    QTest::newRow("size past the buffer by one")
        << 0 << 0 << uint(kRegSz) << big << 1025u << false << QByteArray() << 1;
    QTest::newRow("more data") << 0 << int(kErrorMoreData) << uint(kRegSz) << big << 2000u << false
                               << QByteArray() << 1;
    // Only the last NUL is dropped: four bytes go in, three come out, and the NUL in the middle
    // stays. The explicit length is needed because the literal alone would end at the first NUL.
    QTest::newRow("NUL inside the text") << 0 << 0 << uint(kRegSz) << QByteArray("a\0b\0", 4) << 4u
                                         << true << QByteArray("a\0b", 3) << 1;
    // 0x83 opens a two-byte character whose second byte is missing. It becomes one U+FFFD, the
    // bytes EF BF BD, and the text before it is kept.
    QTest::newRow("lone lead byte at the end") << 0 << 0 << uint(kRegSz) << QByteArray("ab\x83")
                                               << 3u << true << QByteArray("ab\xEF\xBF\xBD") << 1;
    QTest::newRow("bytes 932 has no character for")
        << 0 << 0 << uint(kRegSz) << QByteArray("\xFF\x80") << 2u << true
        << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD") << 1;
    // Numbers are written from the last byte to the first, two digits each here: 01 02 03 gives
    // 030201. The reported size sets how many bytes are used, so an odd size is not an error.
    QTest::newRow("DWORD of three bytes") << 0 << 0 << uint(kRegDword) << QByteArray("\x01\x02\x03")
                                          << 3u << true << QByteArray("&h030201") << 1;
    // With no bytes to write only the prefix is left, and the read still counts as a success.
    QTest::newRow("DWORD of size 0")
        << 0 << 0 << uint(kRegDword) << QByteArray() << 0u << true << QByteArray("&h") << 1;
    QTest::newRow("QWORD-sized number")
        << 0 << 0 << uint(kRegDword) << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8) << 8u
        << true << QByteArray("&h0807060504030201") << 1;
}

// Whatever the registry claims, the reader stays inside its buffer and its rules.
void RegistryValueTest::unusualAnswers()
{
    QFETCH(int, openStatus);
    QFETCH(int, queryStatus);
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    QFETCH(uint, reportedSize);
    QFETCH(bool, result);
    QFETCH(QByteArray, expected);
    QFETCH(int, closes);

    ScriptedRegistry registry;
    registry.openStatus = openStatus;
    registry.queryStatus = queryStatus;
    registry.type = type;
    registry.data = data.toStdString();
    registry.reportedSize = reportedSize;
    const IconvCodePage cp932("CP932");
    std::string value = "stale";
    QCOMPARE(readRegistryValue(registry, cp932, kHkeyLocalMachine, kMsinfoKey, kMsinfoValue, value),
             result);
    QCOMPARE(bytes(value), expected);
    QCOMPARE(registry.closes, closes);
    // When the open is refused no query is made and `sizeOffered` stays 0, so the size is compared
    // only for keys that did open.
    if (openStatus == kErrorSuccess)
        QCOMPARE(registry.sizeOffered, kValueBufferSize);
}

// Callers pass names in UTF-8, but the registry must receive them in the ANSI code page. Both
// names hold a character whose second byte is 0x5C, which must arrive as part of that character
// and not be taken for a path separator.
void RegistryValueTest::namesCrossInAnsi()
{
    ScriptedRegistry registry;
    // One byte of text lets the read succeed, since the names are recorded on the way to an
    // ordinary answer.
    registry.data = "x";
    registry.reportedSize = 1;
    const IconvCodePage cp932("CP932");
    std::string value;
    QVERIFY(
        readRegistryValue(registry, cp932, kHkeyLocalMachine, "SOFTWARE\\ソフト", "表示", value));
    QCOMPARE(bytes(registry.openedName), QByteArray("SOFTWARE\\\x83\x5C\x83\x74\x83\x67"));
    QCOMPARE(bytes(registry.queriedName), QByteArray("\x95\x5C\x8E\xA6"));
}

// The query throws while the key is open. The exception has to reach the caller, and the key must
// be closed exactly once on the way out.
void RegistryValueTest::exceptionStillClosesKey()
{
    ScriptedRegistry registry;
    registry.throwOnQuery = true;
    const IconvCodePage cp932("CP932");
    std::string value;
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        readRegistryValue(registry, cp932, kHkeyLocalMachine, kMsinfoKey, kMsinfoValue, value));
    QCOMPARE(registry.closes, 1);
}

void RegistryValueTest::codePage_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("ansi");
    QTest::addColumn<bool>("roundTrip");

    QTest::newRow("ASCII path") << QByteArray("CP932") << QByteArray("C:\\a b\\x.exe")
                                << QByteArray("C:\\a b\\x.exe") << true;
    QTest::newRow("double-byte with 0x5C trail")
        << QByteArray("CP932") << QByteArray("C:\\ソフト\\表示")
        << QByteArray("C:\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C\x8E\xA6") << true;
    // In 932 each of these characters takes a single byte, so twelve bytes of UTF-8 shrink to
    // four.
    QTest::newRow("half-width katakana")
        << QByteArray("CP932") << QByteArray("ｼｽﾃﾑ") << QByteArray("\xBC\xBD\xC3\xD1") << true;
    // The four bytes of one character give a single question mark, not four. The literal is split
    // because the b would otherwise be read as another hex digit of the escape before it.
    QTest::newRow("no 932 character: one ? per character") << QByteArray("CP932")
                                                           << QByteArray("a\xF0\x9F\x98\x80"
                                                                         "b")
                                                           << QByteArray("a?b") << false;
    // 0xC3 announces a second byte that b cannot be. Only the broken byte is replaced, and the b
    // after it survives.
    QTest::newRow("invalid UTF-8 going out") << QByteArray("CP932")
                                             << QByteArray("a\xC3"
                                                           "b")
                                             << QByteArray("a?b") << false;
    // With no converter for the name, ASCII still gets through, so plain key and value names keep
    // working; the three bytes of the Japanese character become one question mark.
    QTest::newRow("unknown character set keeps ASCII")
        << QByteArray("NO-SUCH-CHARSET") << QByteArray("PATH\xE3\x81\x82") << QByteArray("PATH?")
        << false;
}

void RegistryValueTest::codePage()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, ansi);
    // False where a question mark has replaced something: "a?b" no longer tells what stood there,
    // so only the way out is checked.
    QFETCH(bool, roundTrip);

    const IconvCodePage codePage(charset.toStdString());
    QCOMPARE(bytes(codePage.toAnsi(utf8.toStdString())), ansi);
    if (roundTrip)
        QCOMPARE(bytes(codePage.fromAnsi(ansi.toStdString())), utf8);
}

QTEST_GUILESS_MAIN(RegistryValueTest)
#include "tst_registryvalue.moc"
