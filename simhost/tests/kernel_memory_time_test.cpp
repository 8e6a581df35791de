// Global memory blocks and the conversion of a calendar time to a file time.
#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/global_memory.h"
#include "simhost/kernel.h"

namespace {

TEST(GlobalMemory, FixedBlocksAreTheirOwnHandleAndFreeOnce)
{
    // Counts are compared against the number live at the start rather than zero, so blocks already
    // live do not upset the test.
    std::size_t before = simhost::memory::live_global_blocks();
    auto* block = static_cast<unsigned char*>(GlobalAlloc(GPTR, 16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0);
    // Even a zero-byte fixed block gets a non-null handle and counts as a live block.
    HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(simhost::memory::live_global_blocks(), before + 2);

    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
    SetLastError(0);
    // Freeing a block again fails; the handle comes back unchanged with ERROR_INVALID_HANDLE.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A null handle is accepted and returns null, changing no count.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(simhost::memory::live_global_blocks(), before);
}

TEST(GlobalMemory, FailuresSetTheLastError)
{
    simhost::faults::inject("GlobalAlloc");
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    testing::internal::CaptureStderr();
    // Movable blocks are not built, so this call fails on its own and names GlobalAlloc on stderr.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GlobalAlloc"), std::string::npos);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    // Cleared so that the injected fault cannot reach later tests.
    simhost::faults::clear();
}

uint64_t ticks_of(const FILETIME& time)
{
    // A FILETIME is one 64-bit count split in two 32-bit halves; the high half is shifted up and
    // joined with the low half.
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

TEST(SystemTimeToFileTime, CountsHundredNanosecondsSince1601)
{
    struct Case {
        SYSTEMTIME time;
        uint64_t ticks;
    };
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, millisecond. One
    // millisecond is 10000 ticks. For 1970 the count is 134774 days × 864000000000 ticks a day =
    // 116444736000000000. The last case is a leap day at its final millisecond.
    const Case cases[] = {
        {{1601, 1, 0, 1, 0, 0, 0, 0}, 0},
        {{1601, 1, 0, 1, 0, 0, 0, 1}, 10000},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000u},
        {{2024, 2, 4, 29, 23, 59, 59, 999}, 133537247999990000u},
    };
    for (const Case& c : cases) {
        FILETIME out{};
        EXPECT_TRUE(SystemTimeToFileTime(&c.time, &out));
        EXPECT_EQ(ticks_of(out), c.ticks) << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
    }
}

TEST(SystemTimeToFileTime, RefusesFieldsOutOfRange)
{
    // Each entry breaks one rule: a year before 1601, February 29 in the common year 2023, month
    // 13, day 0, hour 24, and 1000 milliseconds.
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& time : bad) {
        FILETIME out{1, 2};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&time, &out));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

}  // namespace
