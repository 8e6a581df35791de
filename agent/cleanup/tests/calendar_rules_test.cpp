// The calendar of the monthly rules against the standard library's calendar: every day of
// leap and common years, months starting on each weekday, every day kind and ordinal.
#include "calendar_rules.h"

#include <chrono>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

SYSTEMTIME At(year_month_day date)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    st.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    st.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    st.wDayOfWeek = static_cast<WORD>(weekday(sys_days(date)).c_encoding());
    return st;
}

// Day kinds 1 to 9 as the monthly rule reads them.
bool Qualifies(unsigned kind, weekday day)
{
    unsigned c = day.c_encoding();
    if (kind == 1) return c >= 1 && c <= 5;
    if (kind == 2) return c == 0 || c == 6;
    return c == kind - 3;
}

// Every day of the years, which between them begin months on every day of the week.
TEST(CalendarRules, CountsAndLastDaysAgreeWithAnIndependentCalendar)
{
    for (int y : {2000, 2023, 2024, 2100}) {
        for (sys_days day = sys_days(year(y) / January / 1); day <= sys_days(year(y) / December / 31); day += days(1)) {
            year_month_day date(day);
            SYSTEMTIME st = At(date);
            unsigned cDaysInMonth = static_cast<unsigned>((date.year() / date.month() / last).day());
            ASSERT_EQ(CDaysInMonth(&st), cDaysInMonth) << st.wYear << "-" << st.wMonth;
            for (unsigned kind = 1; kind <= 9; kind++) {
                unsigned cToDate = 0;
                bool fLaterQualifies = false;
                for (unsigned d = 1; d <= cDaysInMonth; d++) {
                    weekday other(sys_days(date.year() / date.month() / d));
                    if (d <= static_cast<unsigned>(date.day()) && Qualifies(kind, other)) cToDate++;
                    if (d > static_cast<unsigned>(date.day()) && Qualifies(kind, other)) fLaterQualifies = true;
                }
                bool fLast = Qualifies(kind, weekday(day)) && !fLaterQualifies;
                SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " kind " << kind);
                if (kind == 1) {
                    EXPECT_EQ(CountWeekdaysToDate(&st), cToDate);
                    EXPECT_EQ(FIsLastWeekdayOfMonth(&st) != FALSE, fLast);
                } else if (kind == 2) {
                    EXPECT_EQ(CountWeekendDaysToDate(&st), cToDate);
                    EXPECT_EQ(FIsLastWeekendDayOfMonth(&st) != FALSE, fLast);
                } else {
                    EXPECT_EQ(CountGivenDaysToDate(&st, static_cast<WORD>(kind - 3)), cToDate);
                    EXPECT_EQ(FIsLastGivenDayOfMonth(&st, static_cast<WORD>(kind - 3)) != FALSE, fLast);
                }
            }
        }
    }
}

TEST(CalendarRules, LeapYears)
{
    struct Case {
        WORD wYear;
        bool fLeap;
    };
    for (auto [wYear, fLeap] : {Case{2023, false}, Case{2024, true}, Case{2000, true}, Case{2100, false},
                                Case{1900, false}, Case{1600, true}, Case{4, true}}) {
        EXPECT_EQ(FIsLeapYear(wYear) != FALSE, fLeap) << wYear;
        EXPECT_EQ(year(wYear).is_leap(), fLeap) << wYear;
    }
}

}  // namespace
