// The platform's rule for calls that fill a caller's text buffer or say how big it must be.
#pragma once

#include <cstring>
#include <string_view>

#include "simhost/wintypes.h"

namespace simhost::kernel {

// Copies `text` and a NUL and returns its length when the buffer holds both; otherwise
// leaves the buffer alone and returns the size needed, NUL included.
inline DWORD copy_out_or_needed(std::string_view text, LPSTR buffer, DWORD size)
{
    auto needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || size < needed) return needed;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

}  // namespace simhost::kernel
