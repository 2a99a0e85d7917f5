/*
 * Keeps a registry in memory behind open, query and close calls that answer with status codes.
 * Keys and values are filled in first; opening a path then yields a numbered handle, through which
 * queries find the path again until it is closed. Storing and looking up fold names alike, so
 * letter case does not matter.
 */
#include "memoryregistry.h"

#include <algorithm>

namespace corvane::testing {

namespace {

constexpr RegStatus kErrorInvalidHandle = 6;

// Changes ASCII letters only, whatever the locale.
std::string lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

// The root's number keeps equal paths under different roots apart: root 2 and Software\A give
// 2:software\a.
std::string MemoryRegistry::fold(RegKey root, const std::string &path)
{
    return std::to_string(root) + ':' + lowered(path);
}

void MemoryRegistry::createKey(RegKey root, const std::string &path)
{
    // Values of an existing key are kept.
    m_keys[fold(root, path)];
}

void MemoryRegistry::setValue(RegKey root, const std::string &path, const std::string &name,
                              std::uint32_t type, const std::string &data)
{
    m_keys[fold(root, path)][lowered(name)] = Value{type, data};
}

RegStatus MemoryRegistry::openKey(RegKey root, const std::string &subKey, std::uint32_t,
                                  std::uint32_t, RegKey &key)
{
    const std::string folded = fold(root, subKey);
    if (!m_keys.contains(folded))
        return kErrorFileNotFound;
    // Numbers are not reused, so a closed handle stays invalid.
    key = ++m_lastHandle;
    m_handles.emplace(key, folded);
    return kErrorSuccess;
}

RegStatus MemoryRegistry::queryValue(RegKey key, const std::string &valueName, std::uint32_t &type,
                                     unsigned char *data, std::uint32_t &size)
{
    const auto handle = m_handles.find(key);
    if (handle == m_handles.end())
        return kErrorInvalidHandle;
    const Values &values = m_keys.at(handle->second);
    const auto value = values.find(lowered(valueName));
    if (value == values.end())
        return kErrorFileNotFound;
    type = value->second.type;
    const std::string &bytes = value->second.data;
    // Nothing is copied here; `size` returns the length needed.
    if (bytes.size() > size) {
        size = std::uint32_t(bytes.size());
        return kErrorMoreData;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    size = std::uint32_t(bytes.size());
    return kErrorSuccess;
}

RegStatus MemoryRegistry::closeKey(RegKey key)
{
    return m_handles.erase(key) ? kErrorSuccess : kErrorInvalidHandle;
}

} // namespace corvane::testing
