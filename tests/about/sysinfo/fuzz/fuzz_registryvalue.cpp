// readRegistryValue against a registry whose every answer comes from the fuzzer: statuses, types,
// reported sizes (also past the buffer) and data bytes, decoded in code page 932.

#include "iconvcodepage.h"
#include "scriptedregistry.h"
#include "sysinfo.h"

#include <cstdint>
#include <stdexcept>
#include <string>

using namespace corvane;
using corvane::testing::ScriptedRegistry;

namespace {

// Deals out the fuzzer's bytes from front to back. Reading past the end gives zeros, so even an
// empty input describes a complete run.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // The first byte is the highest: 00 00 01 02 gives 258.
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
    std::string bytes(std::size_t count)
    {
        // m_pos never exceeds m_size, so the subtraction cannot wrap.
        count = std::min(count, m_size - m_pos);
        std::string out(reinterpret_cast<const char *>(m_data + m_pos), count);
        m_pos += count;
        return out;
    }
    std::string rest() { return bytes(m_size - m_pos); }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const IconvCodePage cp932("CP932");
    Input in(data, size);
    ScriptedRegistry registry;
    const std::uint8_t flags = in.byte();
    // A status is read only when these three bits are all zero, one flag value in eight, so most
    // inputs get past opening.
    registry.openStatus = (flags & 0x07) == 0 ? RegStatus(in.word()) : kErrorSuccess;
    registry.queryStatus = (flags & 0x38) == 0 ? RegStatus(in.word()) : kErrorSuccess;
    // Needs both top bits and a zero low nibble in the next byte, about one input in 64.
    registry.throwOnQuery = (flags & 0xC0) == 0xC0 && (in.byte() & 0x0F) == 0;
    registry.type = in.byte() % 8;
    const std::uint8_t sizeMode = in.byte() % 4;
    const std::uint32_t anySize = in.word();
    std::string valueIn = in.bytes(in.byte() % 16);
    registry.data = in.rest();
    const auto written = std::uint32_t(std::min<std::size_t>(registry.data.size(), 4096));
    // Mode 0 reports the data's size up to the cap, mode 1 adds up to 255, mode 2 stays below 2048
    // and mode 3 takes any value. For 10 data bytes and anySize 261, they give 10, 15, 261 and
    // 261.
    registry.reportedSize = sizeMode == 0   ? written
                            : sizeMode == 1 ? written + (anySize & 0xFF)
                            : sizeMode == 2 ? anySize % 2048
                                            : anySize;

    std::string value = valueIn;
    bool result = false;
    bool raised = false;
    try {
        result =
            readRegistryValue(registry, cp932, kHkeyLocalMachine, kMsinfoKey, kMsinfoValue, value);
    } catch (const std::runtime_error &) {
        raised = true;
    }

    // Every opened key is closed, and only those; values are read from the opened key.
    if (registry.closes != registry.opens)
        __builtin_trap();
    if (registry.sizeOffered != 0 && registry.queriedKey != ScriptedRegistry::kOpenedKey)
        __builtin_trap();
    // After an exception only the handling of keys is checked, not the value.
    if (raised)
        return 0;
    // Failure must clear the value even if it came in filled.
    if (!result && !value.empty())
        __builtin_trap();
    if (result && registry.type != kRegSz && registry.type != kRegDword && value != valueIn)
        __builtin_trap();
    // Two digits per byte after the prefix keep the length even: four bytes give 2 + 8 = 10
    // characters.
    if (result && registry.type == kRegDword &&
        (value.size() % 2 != 0 || value.compare(0, 2, "&h") != 0 ||
         value.size() > 2 + 2 * kValueBufferSize))
        __builtin_trap();

    // The code page on its own, both ways, with whatever bytes came.
    cp932.fromAnsi(registry.data);
    cp932.toAnsi(registry.data);
    return 0;
}
