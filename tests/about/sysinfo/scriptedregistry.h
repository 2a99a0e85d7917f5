#pragma once

#include "sysinfo.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane::testing {

// A registry that answers as told, to reach the paths a well-behaved registry never takes:
// any status, type and reported size (also past the buffer), and a failure raised mid-query.
// It writes no more than it is offered; what it reports is another matter.
class ScriptedRegistry : public RegistryApi {
public:
    static constexpr RegKey kOpenedKey = 0x1234;

    RegStatus openStatus = kErrorSuccess;
    RegStatus queryStatus = kErrorSuccess;
    std::uint32_t type = kRegSz;
    std::string data;
    std::uint32_t reportedSize = 0;
    bool throwOnQuery = false;

    std::string openedName, queriedName;
    RegKey queriedKey = 0;
    std::uint32_t sizeOffered = 0;
    int opens = 0, closes = 0;

    RegStatus openKey(RegKey, const std::string &subKey, std::uint32_t, std::uint32_t,
                      RegKey &key) override
    {
        openedName = subKey;
        key = kOpenedKey;
        if (openStatus == kErrorSuccess)
            ++opens;
        return openStatus;
    }
    RegStatus queryValue(RegKey key, const std::string &valueName, std::uint32_t &valueType,
                         unsigned char *buffer, std::uint32_t &size) override
    {
        queriedKey = key;
        queriedName = valueName;
        sizeOffered = size;
        if (throwOnQuery)
            throw std::runtime_error("registry gone");
        std::copy_n(data.begin(), std::min<std::size_t>(data.size(), size), buffer);
        valueType = type;
        size = reportedSize;
        return queryStatus;
    }
    RegStatus closeKey(RegKey) override
    {
        ++closes;
        return kErrorSuccess;
    }
};

} // namespace corvane::testing
