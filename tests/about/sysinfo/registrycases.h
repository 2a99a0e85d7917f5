#pragma once

// One table of registry reads, shared by the native test (against the in-memory registry)
// and the Windows probe (against a real registry under Wine), so that both must agree.
// Plain C++: the probe is built by a Windows compiler without Qt.

#include "sysinfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

inline constexpr char kCaseKey[] = "SOFTWARE\\CorvaneContractTest";
inline constexpr char kAbsentKey[] = "SOFTWARE\\CorvaneContractTest\\Absent";

struct RegistryCase {
    std::string name;
    std::string key;       // kCaseKey, or kAbsentKey for a key that is never created
    std::string valueName; // ASCII, unique per case
    bool written;          // false: the value is never written
    std::uint32_t type;
    std::string data; // the bytes written, in code page 932; their count is the size written
    // What the registry answers to a query with a 1024-byte buffer. Type and bytes are only
    // checked on success, and the size also when the value did not fit; after any other
    // failure they are the registry's own business.
    RegStatus status;
    std::uint32_t size;
    // What readRegistryValue makes of it, given `valueIn`.
    std::string valueIn;
    bool result;
    std::string valueOut; // UTF-8
};

inline std::vector<RegistryCase> registryCases()
{
    using namespace std::string_literals;
    const std::string path = "C:\\Windows\\System32\\msinfo32.exe";
    // ソフト and 表示 in code page 932: ソ and 表 both end in 0x5C, the backslash byte.
    const std::string sjisSoft = "\x83\x5C\x83\x74\x83\x67";
    const std::string sjisPath = "C:\\"s + sjisSoft + "\\\x95\x5C\x8E\xA6.exe";
    const std::string a1023(1023, 'A');
    const std::string a1024(1024, 'A');
    const std::string expand = "%SystemRoot%\\system32\\msinfo32.exe";

    return {
        {"text with its NUL", kCaseKey, "PathNul", true, kRegSz, path + '\0', kErrorSuccess,
         std::uint32_t(path.size() + 1), "", true, path},
        {"text without a NUL", kCaseKey, "PathBare", true, kRegSz, path, kErrorSuccess,
         std::uint32_t(path.size()), "", true, path},
        {"two NULs keep one", kCaseKey, "TwoNuls", true, kRegSz, "abc\0\0"s, kErrorSuccess, 5, "",
         true, "abc\0"s},
        {"Japanese text", kCaseKey, "Japanese", true, kRegSz, sjisSoft + '\0', kErrorSuccess, 7, "",
         true, "ソフト"},
        {"Japanese path with 0x5C trail bytes", kCaseKey, "JapanesePath", true, kRegSz,
         sjisPath + '\0', kErrorSuccess, std::uint32_t(sjisPath.size() + 1), "", true,
         "C:\\ソフト\\表示.exe"},
        {"1024 bytes with the NUL", kCaseKey, "Fits", true, kRegSz, a1023 + '\0', kErrorSuccess,
         1024, "", true, a1023},
        {"1025 bytes with the NUL", kCaseKey, "TooLong", true, kRegSz, a1024 + '\0', kErrorMoreData,
         1025, "stale", false, ""},
        {"1024 bytes, no NUL", kCaseKey, "FitsBare", true, kRegSz, a1024, kErrorSuccess, 1024, "",
         true, a1024},
        {"DWORD 261", kCaseKey, "Dword261", true, kRegDword, "\x05\x01\x00\x00"s, kErrorSuccess, 4,
         "", true, "&h000105"},
        {"DWORD 0x12345678", kCaseKey, "DwordFull", true, kRegDword, "\x78\x56\x34\x12"s,
         kErrorSuccess, 4, "", true, "&h12345678"},
        {"DWORD 0", kCaseKey, "DwordZero", true, kRegDword, "\0\0\0\0"s, kErrorSuccess, 4, "", true,
         "&h000000"},
        {"expandable text leaves KeyVal", kCaseKey, "Expand", true, kRegExpandSz, expand + '\0',
         kErrorSuccess, std::uint32_t(expand.size() + 1), "as passed", true, "as passed"},
        {"binary leaves KeyVal", kCaseKey, "Binary", true, kRegBinary, "\x01\x02\x00"s,
         kErrorSuccess, 3, "", true, ""},
        {"empty text of size 0", kCaseKey, "Empty", true, kRegSz, "", kErrorSuccess, 0, "x", true,
         ""},
        {"names ignore case", "software\\CORVANECONTRACTTEST", "pathnul", false, kRegSz,
         path + '\0', kErrorSuccess, std::uint32_t(path.size() + 1), "", true, path},
        {"missing value", kCaseKey, "Missing", false, kRegSz, "", kErrorFileNotFound, 0, "stale",
         false, ""},
        {"missing key", kAbsentKey, "PathNul", false, kRegSz, "", kErrorFileNotFound, 0, "stale",
         false, ""},
    };
}

// Forwards to a registry and counts the keys that stay open, so that a run can show every
// opened key closed again.
class CountingRegistry : public RegistryApi {
public:
    explicit CountingRegistry(RegistryApi &inner) : m_inner(inner) {}

    RegStatus openKey(RegKey root, const std::string &subKey, std::uint32_t options,
                      std::uint32_t access, RegKey &key) override
    {
        const RegStatus status = m_inner.openKey(root, subKey, options, access, key);
        lastOptions = options;
        lastAccess = access;
        if (status == kErrorSuccess)
            ++m_open[key];
        return status;
    }
    RegStatus queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                         unsigned char *data, std::uint32_t &size) override
    {
        return m_inner.queryValue(key, valueName, type, data, size);
    }
    RegStatus closeKey(RegKey key) override
    {
        const auto it = m_open.find(key);
        if (it == m_open.end())
            ++strayCloses;
        else if (--it->second == 0)
            m_open.erase(it);
        return m_inner.closeKey(key);
    }

    int openKeys() const
    {
        int count = 0;
        for (const auto &entry : m_open)
            count += entry.second;
        return count;
    }

    int strayCloses = 0;
    std::uint32_t lastOptions = ~0u;
    std::uint32_t lastAccess = 0;

private:
    RegistryApi &m_inner;
    std::map<RegKey, int> m_open;
};

} // namespace corvane::testing
