// The global heap: fixed blocks from GlobalAlloc, freed with GlobalFree. Only fixed
// blocks are built; a block is its own handle, as on the platform.
#pragma once

#include <cstddef>

#include "simhost/wintypes.h"

using HGLOBAL = void*;
using SIZE_T = std::size_t;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// GlobalAlloc: a new fixed block of `bytes` bytes (a valid block for 0 bytes too), zeroed
// with GMEM_ZEROINIT; null with ERROR_NOT_ENOUGH_MEMORY when it cannot be had. Movable
// blocks are not built: null with ERROR_CALL_NOT_IMPLEMENTED, reported on standard error.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// GlobalFree: null once the block is freed; the block itself, with ERROR_INVALID_HANDLE,
// when it is no live block of GlobalAlloc (a second free included). Null is accepted.
HGLOBAL GlobalFree(HGLOBAL block);

namespace simhost::memory {

// Blocks from GlobalAlloc not yet freed, so a test can show that nothing leaked.
std::size_t live_global_blocks();

}  // namespace simhost::memory
