// The age test of one item on the manual clock: the limit to the 100 nanoseconds, and
// limits or delivery times that must not make the arithmetic wrap into a wrong answer.
#include <cstdint>

#include <gtest/gtest.h>

#include "folder_cleanup.h"
#include "simhost/clock.h"

namespace {

// 100-nanosecond ticks in one day: 86,400 seconds × 10,000,000 = 864,000,000,000.
constexpr int64_t cTicksPerDay = 864000000000;

// Splits a tick count into FILETIME's low and high 32 bits; a negative count becomes a huge
// unsigned one, INT64_MIN giving a high part of 0x80000000.
FILETIME FileTime(int64_t llTicks)
{
    auto ull = static_cast<uint64_t>(llTicks);
    return FILETIME{static_cast<DWORD>(ull), static_cast<DWORD>(ull >> 32)};
}

TEST(ItemAge, OlderMeansStrictlyBeyondTheLimitAndNeverWraps)
{
    // The manual clock fixes now, so llNow read here is the same now FIsOlderThan sees.
    simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 0, 5, 0));
    FILETIME ftNow;
    GetSystemTimeAsFileTime(&ftNow);
    const int64_t llNow = static_cast<int64_t>((uint64_t{ftNow.dwHighDateTime} << 32) | ftNow.dwLowDateTime);

    struct Case {
        const char* pszWhat;
        ULONG cDays;
        int64_t llDelivery;
        BOOL fOlder;
    };
    // 90 days is 77,760,000,000,000,000 ticks. 10,675,199 × 864,000,000,000 =
    // 9,223,371,936,000,000,000 still fits below INT64_MAX, while 10,675,200 days does not.
    // 0xFFFFFFFB is −5 read as a 32-bit unsigned count.
    const Case rgCases[] = {
        {"exactly the limit old", 90, llNow - 90 * cTicksPerDay, FALSE},
        {"one unit beyond the limit", 90, llNow - 90 * cTicksPerDay - 1, TRUE},
        {"delivered after now", 1, llNow + cTicksPerDay, FALSE},
        {"the largest limit that fits, item from 1601", 10675199, 0, FALSE},
        {"a limit whose span would wrap negative", 10675200, llNow - 2 * cTicksPerDay, FALSE},
        {"a negative age read as unsigned", 0xFFFFFFFB, llNow - 2 * cTicksPerDay, FALSE},
        {"a delivery time beyond the file-time range", 1, INT64_MIN, FALSE},
    };
    for (const Case& c : rgCases) {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(FIsOlderThan(c.cDays, FileTime(c.llDelivery)), c.fOlder);
    }
    // Restores the real clock for the tests that follow.
    simhost::clock::use_real();
}

TEST(ItemAge, CountsFromAClockFarFromToday)
{
    struct Case {
        const char* pszWhat;
        int nYear, nMonth;   // of the clock, on the first of the month
        int64_t llDelivery;  // 100 ns since 1601
        BOOL fOlder;
    };
    // Each case uses a 90-day limit: 1650-07-01 and 2300-02-01 are 30 and 31 days past delivery,
    // so not older; 2024-06-01 and 2301-01-01 are far beyond 90.
    constexpr int64_t ll1650 = 15593472000000000, ll2300 = 220582656000000000;  // 1650-06-01, 2300-01-01
    const Case rgCases[] = {
        {"delivered in 1650, seen in 2024", 2024, 6, ll1650, TRUE},
        {"delivered in 1650, seen a month later", 1650, 7, ll1650, FALSE},
        {"delivered in 2300, seen a month later", 2300, 2, ll2300, FALSE},
        {"delivered in 2300, seen a year later", 2301, 1, ll2300, TRUE},
    };
    for (const Case& c : rgCases) {
        SCOPED_TRACE(c.pszWhat);
        simhost::clock::use_manual(simhost::clock::from_local(c.nYear, c.nMonth, 1, 0, 0, 0));
        EXPECT_EQ(FIsOlderThan(90, FileTime(c.llDelivery)), c.fOlder);
    }
    simhost::clock::use_real();
}

}  // namespace
