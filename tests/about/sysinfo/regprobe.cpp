// Runs the shared registry table, the services and the launcher against a real Windows
// registry (Wine's, in the test run). Built by mingw-w64; exits 0 only when all rows agree.
//   regprobe acp   prints the ANSI code page (also used to start Wine's services early)
//   regprobe run   writes the rows, reads them back and checks every answer
//   regprobe       run as the started tool: leaves started.txt beside itself

#include "registrycases.h"
#include "sysinfo.h"
#include "winplatform.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Raised by `check` alone and read once at the end of `main`, where a count above zero becomes
// exit code 1. A failed row does not stop the run, so one run shows each disagreement.
int failures = 0;

// Prints one line per row. The detail appears only on a failure, but callers build it for passing
// rows too, so making it must work in both cases.
void check(bool ok, const std::string &row, const std::string &detail)
{
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", row.c_str(), ok ? "" : ": ",
                ok ? "" : detail.c_str());
    if (!ok)
        ++failures;
}

// Two hex digits and a blank for each byte, so "ab" and a NUL give "61 62 00 ". After 48 bytes it
// stops and gives the full count instead, which keeps the 1024-byte rows readable.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < 48; ++i) {
        // A plain char may be signed: 0x83 would be negative and index before `digits`. As an
        // unsigned byte it is 131, giving digits 8 and 3.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += digits[byte >> 4];
        out += digits[byte & 15];
        out += ' ';
    }
    if (bytes.size() > 48)
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// The folder has no trailing backslash, so callers add one. It comes from the program's own path,
// not the working directory: a copy started elsewhere must find its own folder for its marker.
std::wstring exeFolder()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\'));
}

std::string utf8(const std::wstring &wide)
{
    // The first call, with no output buffer, only returns the number of bytes needed; the second
    // one fills them. The length is passed explicitly, so no terminating NUL is counted or added
    // to the string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

bool writeCases()
{
    // Values of an earlier run would break the rows that expect nothing to be there. Deleting the
    // tree also removes the absent key, which lies below this one. On a first run there is nothing
    // to delete, so the result is not checked.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCaseKey);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCaseKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const RegistryCase &c : registryCases()) {
        if (!c.written)
            continue;
        // RegSetValueExA counts a NUL lying just past the data, so the byte there is not one.
        std::string data = c.data + 'X';
        // The size is that of `c.data`, so the X is never stored: "PathBare" hands over 33 bytes
        // but stores 32. A failed write clears `ok`, yet the remaining rows are still written.
        ok &= RegSetValueExA(key, c.valueName.c_str(), 0, c.type,
                             reinterpret_cast<const BYTE *>(data.data()),
                             DWORD(c.data.size())) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return ok;
}

// Tests each row twice: the bare query first, then `readRegistryValue` on the same value. When
// only the second check fails, the registry agrees with the table and the fault lies in the
// reading above it. Rows that were not written are read too, as their failures are part of the
// table.
void readCases()
{
    WinRegistry win;
    const WinAnsiCodePage ansi;
    for (const RegistryCase &c : registryCases()) {
        RegKey key = 0;
        std::string detail;
        bool rawOk = true;
        if (win.openKey(kHkeyLocalMachine, c.key, 0, kKeyRead, key) == kErrorSuccess) {
            // The statuses in the table hold for this buffer size: a value of 1024 bytes just
            // fits, while one of 1025 must answer kErrorMoreData.
            unsigned char buffer[kValueBufferSize] = {};
            std::uint32_t type = 0, size = kValueBufferSize;
            const RegStatus status = win.queryValue(key, c.valueName, type, buffer, size);
            // Bytes are taken only on success. After kErrorMoreData `size` is what the value
            // needs, 1025 for "TooLong", and copying that many would read past the buffer.
            const std::string got(reinterpret_cast<char *>(buffer),
                                  status == kErrorSuccess ? size : 0);
            rawOk = status == c.status;
            if (rawOk && status == kErrorSuccess)
                rawOk = type == c.type && size == c.size && got == c.data.substr(0, size);
            else if (rawOk && status == kErrorMoreData)
                rawOk = size == c.size;
            detail = "status " + std::to_string(status) + " type " + std::to_string(type) +
                     " size " + std::to_string(size) + " bytes " + hex(got);
            win.closeKey(key);
        } else {
            // A key that does not open is right only in rows that expect kErrorFileNotFound, such
            // as the one below kAbsentKey.
            rawOk = c.status == kErrorFileNotFound;
            detail = "key did not open";
        }
        check(rawOk, "registry answer: " + c.name, detail);

        // A fresh counter for each row, so that a key left open is charged to the row that left
        // it. The bare query above went straight to `win` and is not counted.
        CountingRegistry registry(win);
        // The starting text matters, since some reads must leave it alone: "as passed" has to
        // survive the expandable row, while "stale" has to be emptied by a failed read.
        std::string value = c.valueIn;
        const bool result =
            readRegistryValue(registry, ansi, kHkeyLocalMachine, c.key, c.valueName, value);
        check(result == c.result && value == c.valueOut && registry.openKeys() == 0 &&
                  registry.strayCloses == 0,
              "readRegistryValue: " + c.name,
              std::string(result ? "true " : "false ") + hex(value) + " open keys " +
                  std::to_string(registry.openKeys()));
    }
}

// The Windows services, with the message box counted instead of shown.
class ProbeServices : public WinServices {
public:
    ProbeServices() : WinServices("Corvane Button Editor") {}
    bool isOrdinaryFile(const std::string &path) override
    {
        // The real service does the work and its answer is passed on unchanged. The log only
        // shows, when a launcher check fails, which paths were tried and in which order.
        const bool ordinary = WinServices::isOrdinaryFile(path);
        log += "file test " + path + (ordinary ? " yes; " : " no; ");
        return ordinary;
    }
    bool startProgram(const std::string &path) override
    {
        const bool started = WinServices::startProgram(path);
        log += "start " + path + (started ? " yes; " : " no; ");
        return started;
    }
    void showMessage(const std::string &message) override
    {
        // The expected text counts 1 and any other 1000, so a total of 1 means exactly one message
        // with the right text; one of each would give 1001.
        messages += message == kSysInfoUnavailable ? 1 : 1000;
    }
    int messages = 0;
    std::string log;
};

// Copies this program under several attributes and asks the file test about each copy. The starts
// tried here must all fail; one that succeeds is left to `checkLauncher`, which has a marker to
// prove it.
void checkServices()
{
    const std::wstring folder = exeFolder() + L"\\services";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    const std::wstring self = exeFolder() + L"\\regprobe.exe";
    struct {
        const wchar_t *name;
        DWORD attributes;
        bool ordinary;
    } files[] = {{L"plain.exe", FILE_ATTRIBUTE_NORMAL, true},
                 {L"readonly.exe", FILE_ATTRIBUTE_READONLY, true},
                 {L"hidden.exe", FILE_ATTRIBUTE_HIDDEN, false},
                 {L"system.exe", FILE_ATTRIBUTE_SYSTEM, false}};
    ProbeServices services;
    for (const auto &file : files) {
        const std::wstring path = folder + L"\\" + file.name;
        // CopyFileW refuses to overwrite a hidden or read-only file, which the last run may have
        // left, so the attributes are cleared first and the wanted ones set after the copy.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        CopyFileW(self.c_str(), path.c_str(), FALSE);
        SetFileAttributesW(path.c_str(), file.attributes);
        check(services.isOrdinaryFile(utf8(path)) == file.ordinary, "file test: " + utf8(file.name),
              "wrong answer");
    }
    check(!services.isOrdinaryFile(utf8(folder + L"\\sub")), "file test: folder", "true");
    check(!services.isOrdinaryFile(utf8(folder + L"\\absent.exe")), "file test: missing", "true");
    // The pattern would match plain.exe in this folder, so a test that merely searched for the
    // path would wrongly say yes.
    check(!services.isOrdinaryFile(utf8(folder + L"\\*.exe")), "file test: wildcard", "true");
    // A value stored with two NULs comes back as the path and one NUL, which Windows reads as
    // the path alone.
    const std::string plain = utf8(folder + L"\\plain.exe");
    check(services.isOrdinaryFile(plain + '\0'), "file test: path and a NUL", "false");
    // Read as a C string this path is empty, although its std::string is not; the file test and
    // the start below must both refuse it.
    check(!services.isOrdinaryFile(std::string(1, '\0') + plain), "file test: NUL first", "true");
    check(!services.startProgram(""), "start: empty path", "started");
    check(!services.startProgram(std::string(1, '\0') + plain), "start: NUL first", "started");
    check(!services.startProgram(utf8(folder + L"\\absent.exe")), "start: missing", "started");
}

// True once `file` exists; the started tool writes it a moment later.
bool waitFor(const std::wstring &file)
{
    // 200 tries, 50 ms apart, give the tool about ten seconds before the check fails.
    for (int i = 0; i < 200; ++i) {
        if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

// The launcher end to end: the first key has no PATH, so the tool must come from the folder
// entry.
void checkLauncher()
{
    // Wine maps non-ASCII names only through a host locale this machine may lack; a blank
    // tests the command line's quoting instead.
    const std::wstring tools = exeFolder() + L"\\msinfo tools";
    CreateDirectoryW(tools.c_str(), nullptr);
    const std::wstring marker = tools + L"\\started.txt";
    // A marker from an earlier run would pass for a start in this one. The tool is a copy of this
    // program, which without arguments writes the marker beside itself.
    DeleteFileW(marker.c_str());
    CopyFileW((exeFolder() + L"\\regprobe.exe").c_str(), (tools + L"\\MSINFO32.EXE").c_str(),
              FALSE);
    const std::wstring empty = exeFolder() + L"\\empty";
    CreateDirectoryW(empty.c_str(), nullptr);

    HKEY first = nullptr, location = nullptr;
    // Opens the key or creates it when it is missing. Deleting its value next forces the launcher
    // on to the folder entry.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMsinfoKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &first,
                    nullptr);
    RegDeleteValueA(first, kMsinfoValue);
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMsinfoLocationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &location, nullptr);
    // Stores the folder as the ANSI calls expect it, in the system code page and with its NUL
    // counted in the size.
    auto setFolder = [&](const std::wstring &path) {
        const std::string ansi = WinAnsiCodePage().toAnsi(utf8(path));
        RegSetValueExA(location, kMsinfoLocationValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE *>(ansi.c_str()), DWORD(ansi.size() + 1));
    };

    WinRegistry registry;
    const WinAnsiCodePage ansi;
    ProbeServices services;
    // The failing case comes first: the folder exists but holds no tool, so neither entry leads
    // anywhere and the user must be told once.
    setFolder(empty);
    startSystemInformation({registry, ansi, services});
    check(services.messages == 1, "launcher: folder without the tool shows one message",
          std::to_string(services.messages) + " messages");

    services.messages = 0;
    setFolder(tools);
    startSystemInformation({registry, ansi, services});
    const bool started = waitFor(marker);
    check(services.messages == 0 && started, "launcher: folder holding the tool",
          std::to_string(services.messages) + " messages, started " + (started ? "yes" : "no") +
              "; " + services.log);

    // The first entry stored with two NULs: readRegistryValue keeps one, and the tool still starts.
    RegDeleteValueA(location, kMsinfoLocationValue);
    // The folder entry is gone, so only the first entry can name the tool, and with the old marker
    // deleted only a new start can satisfy `waitFor`.
    DeleteFileW(marker.c_str());
    services.messages = 0;
    services.log.clear();
    const std::string tool =
        WinAnsiCodePage().toAnsi(utf8(tools + L"\\MSINFO32.EXE")) + std::string(2, '\0');
    // The size counts both NULs. A c_str() with size() + 1 would work for one NUL only, so the
    // string carries them itself.
    RegSetValueExA(first, kMsinfoValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(tool.data()),
                   DWORD(tool.size()));
    startSystemInformation({registry, ansi, services});
    check(services.messages == 0 && waitFor(marker), "launcher: first entry with two NULs",
          std::to_string(services.messages) + " messages; " + services.log);

    RegDeleteValueA(first, kMsinfoValue);
    RegCloseKey(location);
    RegCloseKey(first);
}

} // namespace

int main(int argc, char **argv)
{
    // This is the part played by the copy named MSINFO32.EXE: the launcher starts it without
    // arguments, and the marker it creates is what `waitFor` looks for.
    if (argc < 2) {
        const std::wstring marker = exeFolder() + L"\\started.txt";
        HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return 0;
    }
    const std::string mode = argv[1];
    if (mode == "acp") {
        std::printf("%u\n", GetACP());
        return 0;
    }
    if (mode != "run")
        return 2;
    // The table holds its text as code page 932 bytes. Under another code page the Japanese rows
    // would fail for reasons that have nothing to do with the code tested, so the run ends here.
    if (GetACP() != 932) {
        std::printf("FAIL the ANSI code page is %u, not 932\n", GetACP());
        return 1;
    }
    // The rows must be written before `readCases`. A failure here is counted but does not end the
    // run.
    check(writeCases(), "writing the rows", "RegCreateKeyExA or RegSetValueExA failed");
    readCases();
    checkServices();
    checkLauncher();
    std::printf("%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
