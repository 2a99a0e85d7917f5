#pragma once

// The registry reader and the system information launcher, shared by the Windows and the
// Linux build: plain C++ over the small interfaces below, which each platform implements.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Registry handles and numbers as advapi32 uses them. The names avoid <windows.h>'s macros.
using RegKey = std::uintptr_t;
using RegStatus = std::int32_t;

inline constexpr RegKey kHkeyLocalMachine = 0x80000002;
inline constexpr std::uint32_t kKeyRead = 0x20019;

inline constexpr RegStatus kErrorSuccess = 0;
inline constexpr RegStatus kErrorFileNotFound = 2;
inline constexpr RegStatus kErrorMoreData = 234;

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// The bytes readRegistryValue hands the registry for one value.
inline constexpr std::uint32_t kValueBufferSize = 1024;

// The three registry calls, with the semantics of RegOpenKeyExA, RegQueryValueExA and
// RegCloseKey: names are NUL-free ANSI bytes, results are Windows status codes.
class RegistryApi {
public:
    virtual ~RegistryApi() = default;

    // On kErrorSuccess, `key` holds an open handle that must be closed.
    virtual RegStatus openKey(RegKey root, const std::string &subKey, std::uint32_t options,
                              std::uint32_t access, RegKey &key) = 0;
    // `size` is the buffer's capacity going in and the value's byte count coming out; a value
    // larger than the buffer gives kErrorMoreData.
    virtual RegStatus queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                                 unsigned char *data, std::uint32_t &size) = 0;
    virtual RegStatus closeKey(RegKey key) = 0;
};

// Conversion between UTF-8 and the system's ANSI code page. Never fails: bytes or characters
// that have no counterpart become a replacement character.
class AnsiCodePage {
public:
    virtual ~AnsiCodePage() = default;

    virtual std::string toAnsi(std::string_view utf8) const = 0;
    virtual std::string fromAnsi(std::string_view ansi) const = 0;
};

// What the launcher needs of the platform besides the registry. Any of these may also throw;
// the launcher treats that as a failure like any other.
class SysInfoServices {
public:
    virtual ~SysInfoServices() = default;

    // True when an ordinary file (not a folder, not hidden, not a system file) is at `path`.
    virtual bool isOrdinaryFile(const std::string &path) = 0;
    // Starts the program file at `path` with no arguments and no shell, in a normal window
    // with the focus, without waiting for it. False when it could not be started.
    virtual bool startProgram(const std::string &path) = 0;
    // A modal message box: `message`, one OK button, no icon, the application's title.
    // Returns once the user has pressed OK.
    virtual void showMessage(const std::string &message) = 0;
};

// Everything startSystemInformation uses, bundled so that the dialog passes one object.
struct SysInfoPlatform {
    RegistryApi &registry;
    const AnsiCodePage &codePage;
    SysInfoServices &services;
};

inline constexpr char kMsinfoKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char kMsinfoValue[] = "PATH";
inline constexpr char kMsinfoLocationKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr char kMsinfoLocationValue[] = "MSINFO";
inline constexpr char kMsinfoFileName[] = "\\MSINFO32.EXE";
inline constexpr char kSysInfoUnavailable[] = "現時点ではｼｽﾃﾑ情報を使用できません";

// Reads value `valueName` of key `keyName` below `root` into `value`. Text values come
// back as UTF-8, 32-bit numbers as "&h" and hex digits; values of other types leave `value`
// as it was and still give true. On any failure `value` is empty and the result false.
// A key that was opened is closed again on every path, exceptions included.
bool readRegistryValue(RegistryApi &registry, const AnsiCodePage &codePage, RegKey root,
                       const std::string &keyName, const std::string &valueName,
                       std::string &value);

// Finds the system information tool through the registry and starts it; every way of not
// starting it ends in one message box with kSysInfoUnavailable. Throws only what the message
// box itself throws.
void startSystemInformation(const SysInfoPlatform &platform);

} // namespace corvane
