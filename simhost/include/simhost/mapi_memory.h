// MAPI memory: buffers from MAPIAllocateBuffer, more blocks chained to them with
// MAPIAllocateMore, and MAPIFreeBuffer freeing a buffer with its whole chain.
#pragma once

#include <cstddef>

#include "simhost/mapi_codes.h"
#include "simhost/wintypes.h"

using LPALLOCATEBUFFER = SCODE (*)(ULONG cbSize, LPVOID* lppBuffer);
using LPALLOCATEMORE = SCODE (*)(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
using LPFREEBUFFER = ULONG (*)(LPVOID lpBuffer);

// MAPIAllocateBuffer: S_OK and a new buffer of cbSize bytes (contents undefined, aligned
// for any property value); MAPI_E_NOT_ENOUGH_MEMORY and null on failure.
SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
// MAPIAllocateMore: S_OK and a block chained to the buffer lpObject (a block chained to a
// buffer counts as that buffer), freed with it; MAPI_E_NOT_ENOUGH_MEMORY and null on
// failure; MAPI_E_INVALID_PARAMETER and null when lpObject is no live buffer.
SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
// MAPIFreeBuffer: frees the buffer and every block chained to it; null is accepted.
// Returns 0. Freeing a pointer that is no live buffer ends the process with a
// diagnostic, since the platform would corrupt its heap there.
ULONG MAPIFreeBuffer(LPVOID lpBuffer);

namespace simhost::mapi {

// Buffers from MAPIAllocateBuffer not yet freed (chained blocks are not counted).
std::size_t live_buffers();
// The most bytes that live buffers and their chained blocks held at one time since the
// last reset_peak_bytes() (a block of 0 bytes counts as 1), so a test can bound what a
// call costs in memory.
std::size_t peak_bytes();
// Starts a new peak from what is held now.
void reset_peak_bytes();

}  // namespace simhost::mapi
