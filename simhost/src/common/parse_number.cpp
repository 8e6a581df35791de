/*
 * Parses a whole text as an unsigned 32-bit number: "0x1F" gives 31, while "", "0x", "+5", "12a"
 * and "4294967296" give nullopt.
 */
#include "common/parse_number.h"

#include <charconv>

namespace simhost {

std::optional<uint32_t> parse_uint32(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace simhost
