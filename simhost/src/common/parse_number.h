// Reading a 32-bit unsigned number as people write them on a command line or in a
// message file: decimal, or hexadecimal after "0x".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace simhost {

// The number, or nullopt when the text is empty, has other characters or overflows.
std::optional<uint32_t> parse_uint32(std::string_view text);

}  // namespace simhost
