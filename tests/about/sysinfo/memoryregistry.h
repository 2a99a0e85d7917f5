#pragma once

// A registry in memory with the answers of advapi32's ANSI calls, for tests that must not
// depend on the host.

#include "sysinfo.h"

#include <map>
#include <string>

namespace corvane::testing {

class MemoryRegistry : public RegistryApi {
public:
    void createKey(RegKey root, const std::string &path);
    // Creates the key when needed; `data` is stored as given, its size is data.size().
    void setValue(RegKey root, const std::string &path, const std::string &name, std::uint32_t type,
                  const std::string &data);

    RegStatus openKey(RegKey root, const std::string &subKey, std::uint32_t options,
                      std::uint32_t access, RegKey &key) override;
    RegStatus queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                         unsigned char *data, std::uint32_t &size) override;
    RegStatus closeKey(RegKey key) override;

    int openHandles() const { return int(m_handles.size()); }

private:
    struct Value {
        std::uint32_t type;
        std::string data;
    };
    using Values = std::map<std::string, Value>;

    static std::string fold(RegKey root, const std::string &path);

    std::map<std::string, Values> m_keys; // by root and case-folded path
    std::map<RegKey, std::string> m_handles;
    RegKey m_lastHandle = 0x1000;
};

} // namespace corvane::testing
