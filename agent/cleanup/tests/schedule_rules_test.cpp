// The daily, weekly and monthly rules over runs of evaluated days: the counters they
// move, the runs they start and the texts they log, as the event log shows them.
#include <chrono>
#include <string>
#include <vector>

#include "agent_events.h"
#include "kestdata_configuration.h"
#include "local_date.h"
#include "schedule.h"
#include "schedule_events.h"
#include "simhost/clock.h"

namespace {

using namespace std::chrono;
using cleanup_testing::LocalDate;

// Stands for each run's start event in the expected lists, so runs and the rule's texts line up in
// one sequence.
const std::string run = "run";

// Each test sets g_schedule directly, calls the rule for a series of dates and reads back the
// logged decisions in order.
class ScheduleRules : public cleanup_testing::AgentMachineTest {
protected:
    void SetUp() override
    {
        AgentMachineTest::SetUp();
        // The schedule state is global. Clearing it here and in TearDown keeps counters and
        // last-run months from leaking between tests.
        g_schedule = ScheduleState{};
    }
    void TearDown() override
    {
        g_schedule = ScheduleState{};
        // Returns the clock to real time so a later test does not inherit the manual date set by
        // EvaluateOn.
        simhost::clock::use_real();
        AgentMachineTest::TearDown();
    }

    // Evaluates the schedule's rule as the 00:05 tick of the date would.
    void EvaluateOn(year_month_day date)
    {
        // The manual clock is set to 00:05 local time on the date, matching the SYSTEMTIME below.
        // Anything that reads the clock, such as the run start text, then sees the same day as the
        // rule.
        simhost::clock::use_manual(simhost::clock::from_local(static_cast<int>(date.year()),
                                                              static_cast<int>(static_cast<unsigned>(date.month())),
                                                              static_cast<int>(static_cast<unsigned>(date.day())), 0, 5, 0));
        SYSTEMTIME st = LocalDate(date);
        st.wMinute = 5;
        // The daily rule gets no date and counts only evaluations. Any kind other than daily or
        // weekly goes to the monthly rule.
        if (g_schedule.ulKind == ulScheduleDaily)
            CheckDailySchedule();
        else if (g_schedule.ulKind == ulScheduleWeekly)
            CheckWeeklySchedule(&st);
        else
            CheckMonthlySchedule(&st);
    }
    // Evaluates in the order given. g_schedule carries its counters from one date to the next.
    void EvaluateEach(std::initializer_list<year_month_day> dates)
    {
        for (year_month_day date : dates) EvaluateOn(date);
    }

    // The schedule's texts in order, each cleanup run as "run".
    std::vector<std::string> Decisions()
    {
        std::vector<std::string> decisions;
        // Run summaries and internal errors are dropped first, so each run adds exactly one entry.
        for (const cleanup_testing::AgentEvent& event : cleanup_testing::WithRunStartsOnly(Events())) {
            // Every decision and every run start is expected as an information event.
            EXPECT_EQ(event.type, "information") << event.text;
            decisions.push_back(cleanup_testing::FIsRunStart(event) ? run : event.text);
        }
        return decisions;
    }
};

// Day bits count from Sunday as bit 0, so Monday is bit 1 and Thursday is bit 4.
const unsigned bitSunday = 1, bitMonday = 2, bitThursday = 16;

TEST_F(ScheduleRules, DailyIntervalOfThreeRunsOnEveryThirdEvaluation)
{
    g_schedule.ulKind = ulScheduleDaily;
    g_schedule.ulDailyInterval = 3;
    // The dates skip the 14th and the 17th to 19th, yet each evaluation moves the count by one.
    // After the run on the 16th, the 20th reads 2 remaining rather than running.
    EvaluateEach({year(2024) / March / 10, year(2024) / March / 11, year(2024) / March / 12, year(2024) / March / 13,
                  year(2024) / March / 15, year(2024) / March / 16, year(2024) / March / 20});
    const std::vector<std::string> expected = {
        "2 day(s) remaining for the daily schedule.",
        "1 day(s) remaining for the daily schedule.",
        run,
        "2 day(s) remaining for the daily schedule.",
        "1 day(s) remaining for the daily schedule.",
        run,
        "2 day(s) remaining for the daily schedule.",
    };
    EXPECT_EQ(Decisions(), expected);
}

TEST_F(ScheduleRules, DailyIntervalsZeroAndOneRunEveryDay)
{
    g_schedule.ulKind = ulScheduleDaily;
    g_schedule.ulDailyInterval = 0;
    EvaluateEach({year(2024) / March / 10, year(2024) / March / 11});
    g_schedule.ulDailyInterval = 1;
    EvaluateEach({year(2024) / March / 12, year(2024) / March / 13});
    // Intervals 0 and 1 both start a run at every evaluation and leave the day counter at zero.
    EXPECT_EQ(Decisions(), std::vector<std::string>(4, run));
    EXPECT_EQ(g_schedule.cDays, 0u);
}

// Interval 2 with Monday selected, the change accepted on Wednesday 6 March 2024: the
// weeks count from the following Sunday.
TEST_F(ScheduleRules, WeeklyCountsWeeksFromSundayAndRunsTheSelectedDaysOfDueWeeks)
{
    g_schedule.ulKind = ulScheduleWeekly;
    g_schedule.ulWeeklyInterval = 2;
    g_schedule.ulDayMask = bitMonday;
    // Each Sunday moves the week count down by one, and a selected day runs only in the week that
    // reaches 0. The Sunday after the run week begins again at 1. A selected Monday in a week that
    // is not due gets the week text without the day text.
    EvaluateEach({year(2024) / March / 6, year(2024) / March / 10, year(2024) / March / 11,  // Wed, Sun, Mon
                  year(2024) / March / 17, year(2024) / March / 18, year(2024) / March / 19,  // Sun, Mon, Tue
                  year(2024) / March / 24, year(2024) / March / 25});                      // Sun, Mon
    const std::vector<std::string> expected = {
        "2 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        "1 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        "1 week(s) remaining for the weekly schedule.",
        "0 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        run,
        "0 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        "1 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        "1 week(s) remaining for the weekly schedule.",
    };
    EXPECT_EQ(Decisions(), expected);
    // The week counter is left at 1 after the Sunday that follows the run week.
    EXPECT_EQ(g_schedule.cWeeks, 1u);
}

TEST_F(ScheduleRules, WeeklyIntervalOneRunsEverySelectedDayAndNoDayMeansNever)
{
    g_schedule.ulKind = ulScheduleWeekly;
    g_schedule.ulWeeklyInterval = 1;
    g_schedule.ulDayMask = bitMonday | bitThursday | bitSunday;
    // With interval 1 every week is due, so Thursday, Sunday and Monday each run. Friday gets only
    // the day text, with 0 weeks remaining.
    EvaluateEach({year(2024) / March / 7, year(2024) / March / 8, year(2024) / March / 10, year(2024) / March / 11});
    g_schedule.ulDayMask = 0;
    g_schedule.ulWeeklyInterval = 2;
    // The count is cleared so the second part starts from a fresh interval of two. With no day bit
    // set, neither Sunday nor Monday qualifies.
    g_schedule.cWeeks = 0;
    EvaluateEach({year(2024) / March / 17, year(2024) / March / 18});
    const std::vector<std::string> expected = {
        run,
        "0 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        run,
        run,
        "1 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
        "1 week(s) remaining for the weekly schedule. Today is not a scheduled week day.",
    };
    EXPECT_EQ(Decisions(), expected);
}

// Day 31 in a 30-day month never comes; the month stays due and the next 31st runs.
TEST_F(ScheduleRules, MonthlyFixedDayWaitsForAMonthThatHasIt)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 1;
    g_schedule.ulDayN = 31;
    // April and June have no 31st, and the rule does not run on their 30th or on the first of the
    // following month. It waits for the next 31st.
    EvaluateEach({year(2024) / April / 29, year(2024) / April / 30, year(2024) / May / 1, year(2024) / May / 31,
                  year(2024) / June / 1, year(2024) / June / 30, year(2024) / July / 1, year(2024) / July / 31});
    const std::string notToday = "Today is not the scheduled day of the monthly schedule.";
    const std::vector<std::string> expected = {notToday, notToday, notToday, run,
                                               notToday, notToday, notToday, run};
    EXPECT_EQ(Decisions(), expected);
    // The second run, in July, leaves 7 as the last run month.
    EXPECT_EQ(g_schedule.ulLastRunMonth, 7u);
}

TEST_F(ScheduleRules, MonthlyRunCompletesTheMonth)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 1;
    g_schedule.ulDayN = 5;
    // After the run on 5 March, the rest of March answers already completed, even on the 31st. The
    // 5th of April runs again.
    EvaluateEach({year(2024) / March / 5, year(2024) / March / 6, year(2024) / March / 31, year(2024) / April / 5});
    const std::vector<std::string> expected = {run, "Monthly schedule already completed.",
                                               "Monthly schedule already completed.", run};
    EXPECT_EQ(Decisions(), expected);
}

// Month numbers carry no year: with interval 12 the month of the last run answers
// "already completed" a year later and is not counted, so the next run comes 13 months on.
TEST_F(ScheduleRules, MonthlyIntervalOfTwelveComesRoundAfterThirteenMonths)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 12;
    g_schedule.ulDayN = 5;
    // Only the 5th of each month is evaluated, 25 months from March 2024 to March 2026.
    for (year_month ym = year(2024) / March; ym <= year(2026) / March; ym += months(1)) EvaluateOn(ym / 5);

    std::vector<std::string> expected;
    // March 2024 already reads 11 remaining, so the run falls eleven evaluations later, in
    // February 2025.
    for (unsigned cLeft = 11; cLeft >= 1; cLeft--)  // March 2024 to January 2025
        expected.push_back(std::to_string(cLeft) + " months(s) remaining for the monthly schedule.");
    expected.push_back(run);  // February 2025
    for (unsigned cLeft = 11; cLeft >= 1; cLeft--)  // March 2025 to January 2026
        expected.push_back(std::to_string(cLeft) + " months(s) remaining for the monthly schedule.");
    // February 2026 matches the stored last-run month 2 and is refused without moving the count,
    // so the run moves to March.
    expected.push_back("Monthly schedule already completed.");  // February 2026
    expected.push_back(run);                                    // March 2026
    EXPECT_EQ(Decisions(), expected);
}

// June 2024 begins on a Saturday, so its second weekday is Tuesday the 4th.
TEST_F(ScheduleRules, MonthlyOrdinalRunsOnTheDueDayAndNotAgainThatMonth)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 1;
    // Day kind 1 is a weekday, and ordinal 1 means the second of its kind, since the rule compares
    // against ordinal plus one.
    g_schedule.ulDayKind = 1;
    g_schedule.ulOrdinal = 1;
    // Saturday 1 June is not a weekday. Monday the 3rd is the first weekday, one short of the
    // target. Tuesday the 4th runs. Wednesday the 5th falls in a month already completed.
    EvaluateEach({year(2024) / June / 1, year(2024) / June / 3, year(2024) / June / 4, year(2024) / June / 5});
    const std::vector<std::string> expected = {
        "Today is not a weekday of the monthly schedule.",
        "1 weekday(s) remaining for the monthly schedule.",
        run,
        "Monthly schedule already completed.",
    };
    EXPECT_EQ(Decisions(), expected);
    // After the run, the month counter is back to zero and the month of the run is stored.
    EXPECT_EQ(g_schedule.cMonths, 0u);
    EXPECT_EQ(g_schedule.ulLastRunMonth, 6u);
}

TEST_F(ScheduleRules, MonthlyOrdinalMissedDayPassesAndTheMonthStaysDue)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 1;
    g_schedule.ulDayKind = 1;
    g_schedule.ulOrdinal = 1;
    // With the 4th skipped, the 5th is past the second weekday and does not run. June records no
    // run, so July's second weekday runs.
    EvaluateEach({year(2024) / June / 3, year(2024) / June / 5, year(2024) / July / 2});
    const std::vector<std::string> expected = {
        "1 weekday(s) remaining for the monthly schedule.",
        "Specified weekday of monthly schedule already passed.",
        run,  // Tuesday 2 July is that month's second weekday
    };
    EXPECT_EQ(Decisions(), expected);
}

// Fixed-day mode with day 0 is the ordinal rule's first day of the month; a day kind
// above 9 lets every day pass without a word.
TEST_F(ScheduleRules, MonthlyDayZeroRunsOnTheFirstAndAnUnknownDayKindStaysSilent)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 1;
    // With ulDayN and the day kind left at zero, 1 June runs and 2 July is refused.
    EvaluateEach({year(2024) / June / 1, year(2024) / July / 2});
    g_schedule.ulDayKind = 12;
    // Kind 12 with ordinal zero gives no decision at all. 1 August, which day zero would make due,
    // neither logs nor runs, and the last run month stays June.
    EvaluateEach({year(2024) / August / 1, year(2024) / August / 2});
    const std::vector<std::string> expected = {run, "Today is not the scheduled day of the monthly schedule."};
    EXPECT_EQ(Decisions(), expected);
    EXPECT_EQ(g_schedule.ulLastRunMonth, 6u);
}

}  // namespace
