// Counts what the process holds through operator new, with the bookkeeping the C library's
// allocator adds to every block, so that a test sees what many small allocations really
// cost. Linking counting_allocator.cpp replaces the global operator new and delete of the
// whole test program.
#pragma once

#include <cstddef>

namespace allocation_count {

// The bytes live blocks take, each as the C library's allocator lays it out.
std::size_t live_bytes();
// The most live_bytes() has been since the last reset_peak().
std::size_t peak_bytes();
void reset_peak();

}  // namespace allocation_count
