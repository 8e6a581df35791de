// The time of day in the system default locale's own format.
#include <gtest/gtest.h>

#include <string>

#include "simhost/clock.h"
#include "simhost/faults.h"
#include "simhost/locale.h"

namespace {

// Builds a time on one fixed date, with only hour, minute and second set; the other fields stay
// zero from the {} initialiser.
SYSTEMTIME at(WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 11;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// Hour 0 shows as 12 AM and hour 12 as 12 PM; the hour has no leading zero but minutes and seconds
// always have two digits; the count returned includes the NUL.
TEST(GetTimeFormat, TheDefaultLocaleWritesHoursMinutesSecondsAndTheHalfOfTheDay)
{
    struct Case {
        SYSTEMTIME time;
        const char* expected;
    };
    const Case cases[] = {
        {at(0, 0, 0), "12:00:00 AM"},  {at(3, 7, 9), "3:07:09 AM"},   {at(11, 59, 59), "11:59:59 AM"},
        {at(12, 30, 5), "12:30:05 PM"}, {at(15, 7, 9), "3:07:09 PM"}, {at(23, 59, 59), "11:59:59 PM"},
    };
    for (const auto& c : cases) {
        char text[256];
        int written = GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &c.time, nullptr, text, sizeof(text));
        EXPECT_STREQ(text, c.expected);
        EXPECT_EQ(written, static_cast<int>(std::string(c.expected).size() + 1));
    }
}

TEST(GetTimeFormat, SizesAndBadTimes)
{
    auto time = at(15, 7, 9);
    // With no buffer the call returns the size needed: "3:07:09 PM" is 10 characters plus the NUL,
    // 11.
    EXPECT_EQ(GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &time, nullptr, nullptr, 0), 11);
    char small[10];
    // Ten bytes are one short of 11, so nothing is returned and the error is set.
    EXPECT_EQ(GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &time, nullptr, small, sizeof(small)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Hour 24 is out of range, so the call refuses the time instead of wrapping it.
    auto bad = at(24, 0, 0);
    char text[32];
    EXPECT_EQ(GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &bad, nullptr, text, sizeof(text)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GetTimeFormat, WithoutATimeItFormatsTheClocksLocalTime)
{
    // A manual clock set to 21:05:30 local time; a null time makes the call format this clock's
    // time instead.
    simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 21, 5, 30));
    char text[32];
    EXPECT_GT(GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, nullptr, nullptr, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "9:05:30 PM");
    // The real clock is restored so that later tests do not read this fixed time.
    simhost::clock::use_real();
}

TEST(GetTimeFormat, FormatsOfTheCallersOwnAreNotBuilt)
{
    auto time = at(1, 2, 3);
    char text[32];
    // Stderr is captured to check that the refusal writes a message naming the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &time, "HH':'mm", text, sizeof(text)), 0);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GetTimeFormatA"), std::string::npos);
}

}  // namespace
