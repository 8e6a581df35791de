// The calendar of the monthly day rules against the standard library's calendar, over
// every day of two centuries: leap years, month lengths, counts and last-day tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "calendar_rules.h"
#include "local_date.h"

namespace {

using namespace std::chrono;
using cleanup_testing::DateText;
using cleanup_testing::LocalDate;

bool IsWeekday(weekday wd) { return wd != Saturday && wd != Sunday; }
bool IsWeekendDay(weekday wd) { return !IsWeekday(wd); }

// The standard calendar's answers for one date.
struct Expected {
    WORD cWeekdays = 0;
    WORD cWeekendDays = 0;
    WORD rgcGiven[7] = {};
    bool fLastWeekday = false;
    bool fLastWeekendDay = false;
    bool rgfLastGiven[7] = {};
};

Expected ExpectedFor(year_month_day ymd)
{
    Expected expected;
    const year_month ym = ymd.year() / ymd.month();
    for (day d{1}; d <= ymd.day(); ++d) {
        weekday wd{sys_days(ym / d)};
        expected.cWeekdays += IsWeekday(wd);
        expected.cWeekendDays += IsWeekendDay(wd);
        expected.rgcGiven[wd.c_encoding()]++;
    }
    const weekday today{sys_days(ymd)};
    bool fLaterWeekday = false, fLaterWeekendDay = false, rgfLaterGiven[7] = {};
    const day dLast = (ym / last).day();
    for (day d = ymd.day() + days(1); d <= dLast; ++d) {
        weekday wd{sys_days(ym / d)};
        fLaterWeekday |= IsWeekday(wd);
        fLaterWeekendDay |= IsWeekendDay(wd);
        rgfLaterGiven[wd.c_encoding()] = true;
    }
    expected.fLastWeekday = IsWeekday(today) && !fLaterWeekday;
    expected.fLastWeekendDay = IsWeekendDay(today) && !fLaterWeekendDay;
    for (unsigned i = 0; i < 7; i++) expected.rgfLastGiven[i] = today.c_encoding() == i && !rgfLaterGiven[i];
    return expected;
}

TEST(CalendarRules, LeapYearsFollowTheGregorianRule)
{
    for (int y = 1; y <= 9999; y++) {
        EXPECT_EQ(FIsLeapYear(static_cast<WORD>(y)) != FALSE, year(y).is_leap()) << y;
    }
    EXPECT_TRUE(FIsLeapYear(2000));
    EXPECT_FALSE(FIsLeapYear(2100));
    EXPECT_TRUE(FIsLeapYear(2024));
    EXPECT_FALSE(FIsLeapYear(2023));
}

TEST(CalendarRules, MonthLengthsFollowTheCalendar)
{
    for (int y = 1899; y <= 2101; y++) {
        for (unsigned m = 1; m <= 12; m++) {
            year_month_day ymd = year(y) / month(m) / 1;
            SYSTEMTIME st = LocalDate(ymd);
            EXPECT_EQ(CDaysInMonth(&st), static_cast<unsigned>((year(y) / month(m) / last).day())) << y << "-" << m;
        }
    }
}

// Every day from 1900 to 2100 covers months of 28, 29, 30 and 31 days starting on each
// day of the week, and the century years on both sides of the leap rule.
TEST(CalendarRules, CountsAndLastDayTestsAgreeWithTheCalendarOnEveryDay)
{
    int cFailures = 0;
    for (sys_days sd = sys_days(year(1900) / January / 1); sd <= sys_days(year(2100) / December / 31) && cFailures < 20;
         sd += days(1)) {
        const year_month_day ymd{sd};
        const SYSTEMTIME st = LocalDate(ymd);
        const Expected expected = ExpectedFor(ymd);
        bool fOk = CountWeekdaysToDate(&st) == expected.cWeekdays &&
                   CountWeekendDaysToDate(&st) == expected.cWeekendDays &&
                   (FIsLastWeekdayOfMonth(&st) != FALSE) == expected.fLastWeekday &&
                   (FIsLastWeekendDayOfMonth(&st) != FALSE) == expected.fLastWeekendDay;
        for (WORD wDay = 0; wDay < 7; wDay++) {
            fOk = fOk && CountGivenDaysToDate(&st, wDay) == expected.rgcGiven[wDay] &&
                  (FIsLastGivenDayOfMonth(&st, wDay) != FALSE) == expected.rgfLastGiven[wDay];
        }
        if (!fOk) {
            ADD_FAILURE() << "wrong answer on " << DateText(ymd);
            cFailures++;
        }
    }
}

TEST(CalendarRules, TheNamedCasesHold)
{
    // A month whose day 1 is a Saturday: Monday the 3rd is its first weekday.
    SYSTEMTIME st = LocalDate(year(2024) / June / 3);
    ASSERT_EQ(st.wDayOfWeek, 1);
    EXPECT_EQ(CountWeekdaysToDate(&st), 1);
    EXPECT_EQ(CountWeekendDaysToDate(&st), 2);
    // A 30-day month that ends on a Friday: Sunday the 25th is its last weekend day.
    st = LocalDate(year(2023) / June / 25);
    EXPECT_TRUE(FIsLastWeekendDayOfMonth(&st));
    st = LocalDate(year(2023) / June / 24);
    EXPECT_FALSE(FIsLastWeekendDayOfMonth(&st));
    // The last day of a month answers at once.
    st = LocalDate(year(2024) / February / 29);
    EXPECT_TRUE(FIsLastWeekdayOfMonth(&st));
    EXPECT_TRUE(FIsLastGivenDayOfMonth(&st, 4));
    // A day that does not qualify is never the last of its kind.
    EXPECT_FALSE(FIsLastWeekendDayOfMonth(&st));
    EXPECT_FALSE(FIsLastGivenDayOfMonth(&st, 3));
}

}  // namespace
