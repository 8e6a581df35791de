// The monthly ordinal rule's decision on every day of months of 28, 29, 30 and 31 days
// that begin on each day of the week, for every day kind and ordinal, against the
// standard library's calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kestdata_configuration.h"
#include "local_date.h"
#include "schedule.h"

namespace {

using namespace std::chrono;
using cleanup_testing::DateText;
using cleanup_testing::LocalDate;

// For each first day of the week and each month length, the first such month from 2000.
std::vector<year_month> MonthShapes()
{
    std::vector<year_month> shapes;
    for (unsigned wdFirst = 0; wdFirst < 7; wdFirst++) {
        for (unsigned cDays : {28u, 29u, 30u, 31u}) {
            for (year_month ym = year(2000) / January;; ym += months(1)) {
                if (weekday(sys_days(ym / 1)).c_encoding() == wdFirst &&
                    static_cast<unsigned>((ym / last).day()) == cDays) {
                    shapes.push_back(ym);
                    break;
                }
            }
        }
    }
    return shapes;
}

struct Decision {
    bool fDue;
    std::string whyNot;
    bool operator==(const Decision&) const = default;
};

void PrintTo(const Decision& d, std::ostream* out) { *out << (d.fDue ? "due" : "not due: " + d.whyNot); }

bool Qualifies(unsigned kind, weekday wd)
{
    if (kind == 1) return wd != Saturday && wd != Sunday;
    if (kind == 2) return wd == Saturday || wd == Sunday;
    return wd == weekday(kind - 3);
}

// The rule as the administrator reads it, worked out on the standard calendar.
Decision ExpectedDecision(year_month_day today, unsigned kind, unsigned ordinal)
{
    const char szNotScheduled[] = "Today is not the scheduled day of the monthly schedule.";
    if (kind > 9) return {false, ""};
    const year_month ym = today.year() / today.month();
    if (kind == 0) {
        bool fDue = (ordinal <= 3 && today.day() == day(ordinal + 1)) || (ordinal == 4 && today == ym / last);
        return {fDue, fDue ? "" : szNotScheduled};
    }
    struct Texts {
        const char *notQualifying, *notLast, *passed, *remaining;
    };
    const Texts rgTexts[] = {
        {"Today is not a weekday of the monthly schedule.", "Today is not the last weekday of the monthly schedule.",
         "Specified weekday of monthly schedule already passed.", "%u weekday(s) remaining for the monthly schedule."},
        {"Today is not a weekend day of the monthly schedule.",
         "Today is not the last weekend day of the monthly schedule.",
         "Specified weekend day of monthly schedule already passed.",
         "%u weekend day(s) remaining for the monthly schedule."},
        {szNotScheduled, "Today is not the last specified day of the monthly schedule.",
         "Specified day of monthly schedule already passed.",
         "%u week(s) remaining for the specified day of the monthly schedule."},
    };
    const Texts& texts = rgTexts[kind < 3 ? kind - 1 : 2];
    if (!Qualifies(kind, weekday(sys_days(today)))) return {false, texts.notQualifying};
    if (ordinal == 4) {
        sys_days lastOfKind = sys_days(ym / last);
        while (!Qualifies(kind, weekday(lastOfKind))) lastOfKind -= days(1);
        bool fDue = lastOfKind == sys_days(today);
        return {fDue, fDue ? "" : texts.notLast};
    }
    // The how-manieth of its kind today is in its month.
    unsigned n = 0;
    for (sys_days d = sys_days(ym / 1); d <= sys_days(today); d += days(1)) n += Qualifies(kind, weekday(d));
    if (n == ordinal + 1) return {true, ""};
    if (n > ordinal + 1) return {false, texts.passed};
    char sz[100];
    snprintf(sz, sizeof(sz), texts.remaining, ordinal + 1 - n);
    return {false, sz};
}

class MonthlyDayRule : public ::testing::Test {
protected:
    void TearDown() override { g_schedule = ScheduleState{}; }
};

TEST_F(MonthlyDayRule, DecidesEveryDayOfEveryMonthShapeLikeTheCalendar)
{
    const std::vector<year_month> shapes = MonthShapes();
    ASSERT_EQ(shapes.size(), 28u);
    int cFailures = 0;
    for (year_month ym : shapes) {
        for (unsigned kind = 0; kind <= 10; kind++) {
            for (unsigned ordinal = 0; ordinal <= 5; ordinal++) {
                g_schedule.ulDayKind = kind;
                g_schedule.ulOrdinal = ordinal;
                for (day d{1}; d <= (ym / last).day() && cFailures < 20; ++d) {
                    const year_month_day today = ym / d;
                    const SYSTEMTIME st = LocalDate(today);
                    char szWhyNot[204];
                    Decision actual{FIsMonthlyDayDue(&st, szWhyNot, sizeof(szWhyNot)) != FALSE, szWhyNot};
                    Decision expected = ExpectedDecision(today, kind, ordinal);
                    if (actual != expected) {
                        ADD_FAILURE() << DateText(today) << " kind " << kind << " ordinal " << ordinal << ": "
                                      << testing::PrintToString(actual) << ", expected "
                                      << testing::PrintToString(expected);
                        cFailures++;
                    }
                }
            }
        }
    }
}

// The cases an administrator asks about, with the texts spelled out.
TEST_F(MonthlyDayRule, NamedCases)
{
    struct Case {
        year_month_day date;
        ULONG kind;
        ULONG ordinal;
        Decision expected;
    };
    const Case cases[] = {
        // Last day of the month, leap rule for February.
        {year(2023) / February / 28, 0, 4, {true, ""}},
        {year(2024) / February / 28, 0, 4, {false, "Today is not the scheduled day of the monthly schedule."}},
        {year(2024) / February / 29, 0, 4, {true, ""}},
        {year(2000) / February / 29, 0, 4, {true, ""}},
        {year(2100) / February / 28, 0, 4, {true, ""}},
        // June 2024 begins on a Saturday: the second weekday is Tuesday the 4th.
        {year(2024) / June / 3, 1, 1, {false, "1 weekday(s) remaining for the monthly schedule."}},
        {year(2024) / June / 4, 1, 1, {true, ""}},
        {year(2024) / June / 5, 1, 1, {false, "Specified weekday of monthly schedule already passed."}},
        // June 2023 has 30 days and ends on a Friday: its last weekend day is Sunday the 25th.
        {year(2023) / June / 24, 2, 4, {false, "Today is not the last weekend day of the monthly schedule."}},
        {year(2023) / June / 25, 2, 4, {true, ""}},
        {year(2023) / June / 26, 2, 4, {false, "Today is not a weekend day of the monthly schedule."}},
        // Kind 7 is Thursday; the fourth Thursday of November 2024 is the 28th.
        {year(2024) / November / 21, 7, 3,
         {false, "1 week(s) remaining for the specified day of the monthly schedule."}},
        {year(2024) / November / 28, 7, 3, {true, ""}},
        {year(2024) / November / 29, 7, 3, {false, "Today is not the scheduled day of the monthly schedule."}},
        // Ordinals above 4: never for a day of the month, the sixth weekday for kind 1.
        {year(2024) / June / 6, 0, 5, {false, "Today is not the scheduled day of the monthly schedule."}},
        {year(2024) / June / 10, 1, 5, {true, ""}},
        // A day kind above 9 passes every day silently.
        {year(2024) / June / 1, 10, 0, {false, ""}},
        {year(2024) / June / 1, 0xFFFFFFFF, 0, {false, ""}},
    };
    for (const Case& c : cases) {
        g_schedule.ulDayKind = c.kind;
        g_schedule.ulOrdinal = c.ordinal;
        const SYSTEMTIME st = LocalDate(c.date);
        char szWhyNot[204];
        Decision actual{FIsMonthlyDayDue(&st, szWhyNot, sizeof(szWhyNot)) != FALSE, szWhyNot};
        EXPECT_EQ(actual, c.expected) << DateText(c.date) << " kind " << c.kind << " ordinal " << c.ordinal;
    }
}

}  // namespace
