// The clock behind every time read, and the small string and time helpers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "simhost/clock.h"
#include "simhost/debug_output.h"
#include "simhost/kernel.h"

namespace {

TEST(Clock, LocalTimeAndFileTimeFollowTheManualClock)
{
    // The expected fields are UTC values, so the process time zone is set to UTC before the manual
    // clock is set.
    setenv("TZ", "UTC", 1);
    tzset();
    // A leap day one second before midnight: after one more second, month and day roll over to
    // March 1 at hour 0.
    simhost::clock::use_manual(simhost::clock::from_local(2024, 2, 29, 23, 59, 59));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(local.wYear, 2024);
    EXPECT_EQ(local.wMonth, 2);
    EXPECT_EQ(local.wDay, 29);
    EXPECT_EQ(local.wDayOfWeek, 4);  // a Thursday
    simhost::clock::advance(std::chrono::seconds(1));
    GetLocalTime(&local);
    EXPECT_EQ(local.wMonth, 3);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wHour, 0);

    FILETIME fileTime{};
    GetSystemTimeAsFileTime(&fileTime);
    // The two 32-bit halves are put back together into one 64-bit count.
    uint64_t ticks = (uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
    EXPECT_EQ(ticks, 133537248000000000ull);  // 2024-03-01T00:00:00Z in 100 ns since 1601
    // Going back to the real clock keeps the manual time from reaching later tests.
    simhost::clock::use_real();
}

TEST(Clock, EveryFileTimeYearIsKeptAsGiven)
{
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int year, month, day, hour, minute, second;
        uint64_t fileTime;
    };
    // The cases run from 1601-01-01, FILETIME 0, up to year 30828, whose count lies just below the
    // largest signed 64-bit value. Each must come back unchanged through both SYSTEMTIME and
    // FILETIME.
    const Case cases[] = {
        {1601, 1, 1, 0, 0, 0, 0},
        {1650, 6, 1, 0, 0, 0, 15593472000000000},
        {2300, 1, 1, 0, 0, 0, 220582656000000000},
        {9999, 12, 31, 23, 59, 59, 2650467743990000000},
        {30828, 9, 14, 2, 48, 5, 9223372036850000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        auto instant = simhost::clock::from_local(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_TRUE(simhost::clock::in_platform_range(instant));
        simhost::clock::use_manual(instant);
        SYSTEMTIME local{};
        GetLocalTime(&local);
        EXPECT_EQ(local.wYear, c.year);
        EXPECT_EQ(local.wMonth, c.month);
        EXPECT_EQ(local.wDay, c.day);
        EXPECT_EQ(local.wSecond, c.second);
        FILETIME fileTime{};
        GetSystemTimeAsFileTime(&fileTime);
        EXPECT_EQ((uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime, c.fileTime);
    }
    // One tick before kEarliest and the first instant of year 30829 are both outside the range.
    EXPECT_FALSE(simhost::clock::in_platform_range(simhost::clock::kEarliest - simhost::clock::Duration(1)));
    EXPECT_FALSE(simhost::clock::in_platform_range(simhost::clock::from_local(30829, 1, 1, 0, 0, 0)));
    simhost::clock::use_real();
}

TEST(Clock, VirtualClockRunsAtItsRate)
{
    auto start = simhost::clock::from_local(2024, 3, 11, 23, 59, 0);
    // At rate 600, a 60000 ms sleep takes about 100 ms of real time. The 120 s upper bound leaves
    // room for scheduling delays.
    simhost::clock::use_virtual(start, 600.0);
    Sleep(60000);  // a simulated minute passes in a tenth of a real second
    auto elapsed = simhost::clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::seconds(60));
    EXPECT_LT(elapsed, std::chrono::seconds(120));
    simhost::clock::use_real();
}

TEST(Strings, CompareWithoutCaseAndCopyWithinBounds)
{
    EXPECT_EQ(lstrcmpiA("NOTSERV", "notserv"), 0);
    EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
    // "abc" is greater than "AB" because, once the shorter string runs out, the longer one
    // compares greater.
    EXPECT_GT(lstrcmpiA("abc", "AB"), 0);

    char buffer[4] = {'x', 'x', 'x', 'x'};
    // lstrcpynA copies at most count-1 characters and then a terminator, so count 4 gives "Tar"
    // and fills all four bytes.
    lstrcpynA(buffer, "Tarnwick", 4);
    EXPECT_STREQ(buffer, "Tar");
}

TEST(DebugOutput, KeepsEachStringAsWritten)
{
    // Clearing first leaves only this test's string in the captured lines.
    simhost::debug_output::clear();
    OutputDebugStringA("Event log is not open in LogEventCommon()\n");
    ASSERT_EQ(simhost::debug_output::lines().size(), 1u);
    EXPECT_EQ(simhost::debug_output::lines()[0], "Event log is not open in LogEventCommon()\n");
}

}  // namespace
