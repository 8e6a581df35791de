/*
 * Replaces the global operator new and delete. Each block carries its requested size in a header
 * in front of it. A running total adds what charged() reckons the C library takes for that size,
 * and the highest total reached is kept as well. Every form of new goes through allocate and every
 * form of delete goes through release. Release reads the size back from the header, so the sized
 * deletes ignore their size argument. The counters are atomic, so several threads may allocate at
 * once.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Each block keeps its requested size in front of it, at an alignment good for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// What glibc's malloc takes for a block of `size` bytes: an 8-byte size field, rounded up
// to 16 bytes, at least 32.
std::size_t charged(std::size_t size)
{
    // The size plus an 8-byte field, rounded up to 16. A 1-byte request gives 16 and is raised to
    // the minimum of 32; a 40-byte request gives 63, which rounds down to 48.
    std::size_t chunk = (size + 8 + 15) & ~std::size_t{15};
    return chunk < 32 ? 32 : chunk;
}

void* allocate(std::size_t size) noexcept
{
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    std::size_t live = g_live.fetch_add(charged(size)) + charged(size);
    std::size_t peak = g_peak.load();
    // A failed compare_exchange_weak reloads peak, so the loop stops once the stored peak is at
    // least live.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) noexcept
{
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    g_live.fetch_sub(charged(*static_cast<std::size_t*>(block)));
    std::free(block);
}

}  // namespace

namespace allocation_count {

std::size_t live_bytes() { return g_live.load(); }
std::size_t peak_bytes() { return g_peak.load(); }
// Setting the peak to what is live now means a later peak_bytes() minus the live bytes taken at
// this moment measures only the growth since this call.
void reset_peak() { g_peak.store(g_live.load()); }

}  // namespace allocation_count

void* operator new(std::size_t size)
{
    if (void* pointer = allocate(size)) return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* pointer = allocate(size)) return pointer;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
