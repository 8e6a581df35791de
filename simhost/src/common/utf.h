// UTF-8 and UTF-16 text, and UTF-8 and the ANSI code page, for the places where simhost
// meets text from outside (JSON files, the database) that the platform keeps in another form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simhost {

std::string utf8_from_utf16(std::u16string_view text);
// nullopt when the text is not well-formed UTF-8.
std::optional<std::u16string> utf16_from_utf8(std::string_view text);

// nullopt when a character has no place in the ANSI code page.
std::optional<std::string> ansi_from_utf8(std::string_view text);
std::string utf8_from_ansi(std::string_view text);

}  // namespace simhost
