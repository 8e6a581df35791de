// Text conversion between the platform's UTF-16 strings and the UTF-8 simhost keeps.
#pragma once

#include <string>
#include <string_view>

namespace simhost {

// Unpaired surrogates become U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

}  // namespace simhost
