// Text conversion between the platform's UTF-16 and ANSI strings and the UTF-8 simhost keeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simhost {

// Unpaired surrogates become U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);
// nullopt when the text is not well-formed UTF-8.
std::optional<std::u16string> utf16_from_utf8(std::string_view text);
// Text in the ANSI code page (1252).
std::string utf8_from_ansi(std::string_view text);
// UTF-8 text in the ANSI code page; nullopt when it holds a character the code page lacks
// or is not UTF-8.
std::optional<std::string> ansi_from_utf8(std::string_view text);

}  // namespace simhost
