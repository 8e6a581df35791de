// The heap one fuzz input takes at its most, counted through the sanitizer's allocation
// hooks (the fuzz builds run under AddressSanitizer), so that a reader whose memory is out
// of proportion to its input stops the run like a crash, whatever the machine's memory.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace simhost::fuzzing {

namespace heap_detail {
// Live bytes since the hooks went in: blocks made before and freed after make it dip below
// zero, which is why only differences are read.
inline std::int64_t g_live = 0;
inline std::int64_t g_peak = 0;

inline void on_malloc(const volatile void*, std::size_t size)
{
    g_live += static_cast<std::int64_t>(size);
    if (g_live > g_peak) g_peak = g_live;
}

inline void on_free(const volatile void* block)
{
    g_live -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}

inline const bool g_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
}  // namespace heap_detail

// Made as an input's run starts; `require_at_most` when it ends.
class HeapPeak {
public:
    HeapPeak() : start_(heap_detail::g_live) { heap_detail::g_peak = start_; }

    // The most the heap held at once above what it held at the start.
    std::int64_t taken() const { return heap_detail::g_peak - start_; }

    // Aborts, naming the reader and the figures, when the input took more than `bound` bytes.
    void require_at_most(std::int64_t bound, std::size_t inputSize, const char* reader) const
    {
        if (!heap_detail::g_installed || taken() <= bound) return;
        std::fprintf(stderr, "%s held %lld bytes at once for an input of %zu (bound %lld)\n", reader,
                     static_cast<long long>(taken()), inputSize, static_cast<long long>(bound));
        std::abort();
    }

private:
    std::int64_t start_;
};

}  // namespace simhost::fuzzing
