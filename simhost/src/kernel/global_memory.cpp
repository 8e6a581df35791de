/*
 * Implements GlobalAlloc and GlobalFree for fixed blocks only, on top of malloc and free. Each
 * live block is recorded in g_blocks under g_mutex, so GlobalFree refuses pointers it did not hand
 * out, and live_global_blocks() reports how many remain.
 */
#include "simhost/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "common/unsupported_call.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"

namespace {

// Live blocks, so a stray or second GlobalFree fails as on the platform instead of
// corrupting the heap.
std::mutex g_mutex;
std::unordered_set<void*> g_blocks;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Only GMEM_FIXED, with or without GMEM_ZEROINIT, passes; any other flag bit is reported.
    if ((flags & ~GMEM_ZEROINIT) != GMEM_FIXED) {
        simhost::report_unsupported("GlobalAlloc", "a block other than GMEM_FIXED");
        return nullptr;
    }
    if (auto fault = simhost::faults::take("GlobalAlloc")) {
        SetLastError(fault->error);
        return nullptr;
    }
    // A zero-byte request still gets a distinct one-byte block, so it can be recorded and freed
    // like any other.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) != 0) std::memset(block, 0, bytes);
    std::lock_guard held(g_mutex);
    g_blocks.insert(block);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block == nullptr) return nullptr;
    {
        std::lock_guard held(g_mutex);
        if (g_blocks.erase(block) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            // Returning the block itself signals failure, while null means it was freed, matching
            // the platform's GlobalFree.
            return block;
        }
    }
    std::free(block);
    return nullptr;
}

std::size_t simhost::memory::live_global_blocks()
{
    std::lock_guard held(g_mutex);
    return g_blocks.size();
}
