// The system's message table: the texts of the Win32 error numbers that programs show.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace simhost::kernel {

// The text of the error number, without its line end; nullopt for a number the table
// does not hold.
std::optional<std::string_view> system_message(uint32_t error);

}  // namespace simhost::kernel
