// The characters of the ANSI code page (1252) one by one, for text that simhost keeps as
// UTF-8 but programs hand over in ANSI.
#pragma once

#include <optional>

namespace simhost::kernel {

char16_t utf16_of_code_page_byte(unsigned char byte);
// nullopt for a character the code page lacks.
std::optional<unsigned char> code_page_byte_of(char16_t unit);

}  // namespace simhost::kernel
