// The age test of one item on the manual clock: the limit to the 100 nanoseconds, and
// limits or delivery times that must not make the arithmetic wrap into a wrong answer.
#include <cstdint>

#include <gtest/gtest.h>

#include "folder_cleanup.h"
#include "simhost/clock.h"

namespace {

constexpr int64_t cTicksPerDay = 864000000000;

FILETIME FileTime(int64_t llTicks)
{
    auto ull = static_cast<uint64_t>(llTicks);
    return FILETIME{static_cast<DWORD>(ull), static_cast<DWORD>(ull >> 32)};
}

TEST(ItemAge, OlderMeansStrictlyBeyondTheLimitAndNeverWraps)
{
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
    simhost::clock::use_real();
}

}  // namespace
