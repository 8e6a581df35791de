// The KestData callback: which arrays it takes, the schedule it sets up, and every text
// it logs, compared byte for byte.
#include "kestdata_configuration.h"

#include <climits>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "agent_events.h"
#include "engine_codes.h"
#include "kestdata_values.h"

namespace {

using namespace cleanup_testing;

// The schedule part of a KestData array; the rest names one server, site and container.
struct Schedule {
    // The defaults give a daily schedule with every interval 1 and no day of the week chosen.
    std::string kind = "Daily";
    LONG lDaily = 1;
    LONG lWeekly = 1;
    unsigned fDaysMonToSun = 0;  // bit 0 Monday .. bit 6 Sunday, as values 3 to 9
    // True picks the fixed day-of-month form (lDayN, lFixedInterval); false the ordinal form
    // (lOrdinal, lDayKind, lOrdinalInterval).
    bool fFixedDay = true;
    LONG lDayN = 1;
    LONG lFixedInterval = 1;
    LONG lOrdinal = 0;
    LONG lDayKind = 0;
    LONG lOrdinalInterval = 1;
};

// Builds 23 + N values: 0 the kind, 1 and 2 the daily and weekly intervals, 3 to 9 the days, 10 to
// 15 the monthly values, 16 to 20 server, organisation, site and two separators, 21 the count N,
// 22 a binary, then N container strings.
std::vector<KestValue> Layout(const Schedule& s, LONG cContainers = 1)
{
    std::vector<KestValue> values{s.kind, s.lDaily, s.lWeekly};
    for (unsigned i = 0; i < 7; i++) values.emplace_back(Boolean{(s.fDaysMonToSun & (1u << i)) != 0});
    values.insert(values.end(), {KestValue{Boolean{s.fFixedDay}}, s.lDayN, s.lFixedInterval, s.lOrdinal, s.lDayKind,
                                 s.lOrdinalInterval, std::string("SRV1"), std::string("Org"), std::string("Site"),
                                 std::string("/"), std::string(";"), cContainers, Binary{}});
    // Every container string is the same, so the tests check positions and counts, not container
    // content.
    for (LONG i = 0; i < cContainers; i++) values.emplace_back(std::string("Recipients;t;0;0;0;0;0;xx"));
    return values;
}

// Bits of fDaysMonToSun, Monday the lowest.
const unsigned fMon = 1, fTue = 2, fWed = 4, fThu = 8, fFri = 16, fSat = 32, fSun = 64;

class KestDataConfiguration : public cleanup_testing::AgentMachineTest {
protected:
    void TearDown() override
    {
        // The accepted array belongs to g_schedule; freeing it and resetting the state lets the
        // next test start with none and lets the fixture's leak check pass.
        MAPIFreeBuffer(g_schedule.lpConfigValues);
        g_schedule = ScheduleState{};
        AgentMachineTest::TearDown();
    }

    // Offers the array to the callback; on a refusal the caller's copy is freed, as
    // the watcher does.
    HRESULT Offer(const std::vector<KestValue>& values)
    {
        // MakeValues builds the MAPI buffer; once the callback accepts it, g_schedule keeps it,
        // and TearDown or the next accepted array frees it.
        LPSPropValue lpProps = MakeValues(values);
        HRESULT hr = HrOnConfigurationChanged(0, u"KestData", static_cast<ULONG>(values.size()), lpProps);
        if (FAILED(hr)) MAPIFreeBuffer(lpProps);
        return hr;
    }
};

// The single error text logged for each refused array.
const char szInvalid[] = "Invalid extension data. Please configure the Sorvane Agent.";

TEST_F(KestDataConfiguration, MissingSectionIsRefusedWithOneErrorEvent)
{
    // A null array with a count of 0 is refused before anything is kept.
    EXPECT_EQ(HrOnConfigurationChanged(0, u"KestData", 0, nullptr), E_AGENT_INVALID_CONFIG);
    EXPECT_EQ(Events(), std::vector<AgentEvent>{Error(szInvalid)});
    EXPECT_EQ(g_schedule.lpConfigValues, nullptr);
}

TEST_F(KestDataConfiguration, ArraysShorterThanTheLayoutOrOfOtherTypesAreRefusedAndTheOldOneStays)
{
    // A weekly array is accepted first so each refusal can be checked against it.
    Schedule weekly{.kind = "Weekly", .lWeekly = 3, .fDaysMonToSun = fSat};
    ASSERT_EQ(Offer(Layout(weekly)), S_OK);
    LPSPropValue lpKept = g_schedule.lpConfigValues;
    // Both the pointer and the whole state are kept, so a refusal that changed any member, not
    // just the array, shows up in the memcmp below.
    ScheduleState kept = g_schedule;

    auto shortBy = [](std::vector<KestValue> values, size_t cDropped) {
        values.resize(values.size() - cDropped);
        return values;
    };
    auto with = [](std::vector<KestValue> values, size_t i, KestValue value) {
        values[i] = std::move(value);
        return values;
    };
    // Counts traced from Layout: N = 0 gives 23 values, less 2 is 21; N = 3 gives 26, less 1 is
    // 25; N = 1 gives 24, less 2 or 1 is 22 or 23. Each falls short of the 23 + N required.
    std::vector<std::pair<const char*, std::vector<KestValue>>> refused{
        {"21 values", shortBy(Layout(weekly, 0), 2)},
        {"N = 3 and 25 values", shortBy(Layout(weekly, 3), 1)},
        {"N = 1 and 22 values", shortBy(Layout(weekly, 1), 2)},
        {"N = 1 and 23 values", shortBy(Layout(weekly, 1), 1)},
        // 23 + N wraps to 22 here; the check must not.
        {"N = 0xFFFFFFFF and 24 values", shortBy(Layout(weekly, 0), 0)},
        {"a number where the kind belongs", with(Layout(weekly), 0, LONG{1})},
        {"a string where an interval belongs", with(Layout(weekly), 2, std::string("3"))},
        {"a number where a day belongs", with(Layout(weekly), 8, LONG{1})},
        {"a number where the server belongs", with(Layout(weekly), 16, LONG{1})},
        {"a string where N belongs", with(Layout(weekly), 21, std::string("1"))},
        {"a number where a container belongs", with(Layout(weekly), 23, LONG{7})},
    };
    // The N = 0xFFFFFFFF case: 23 values plus one container string make 24, and N is set to −1,
    // read as 0xFFFFFFFF.
    refused[4].second.emplace_back(std::in_place_type<std::string>, "one entry");
    refused[4].second[21] = LONG(-1);
    for (const auto& [name, values] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Offer(values), E_AGENT_INVALID_CONFIG);
        EXPECT_EQ(g_schedule.lpConfigValues, lpKept);
        EXPECT_EQ(std::memcmp(&g_schedule, &kept, sizeof(kept)), 0);
    }
    // events[0] is the information event of the first accepted array, and each refusal adds one
    // error after it.
    auto events = Events();
    ASSERT_EQ(events.size(), 1 + refused.size());
    for (size_t i = 1; i < events.size(); i++) EXPECT_EQ(events[i], Error(szInvalid));
}

TEST_F(KestDataConfiguration, TheLayoutLimitsThemselvesAreAccepted)
{
    // Layout({}, 3) gives 26 values, exactly 23 + N.
    std::vector<std::vector<KestValue>> accepted{Layout({}, 0), Layout({}, 3)};
    accepted[0].pop_back();  // 22 values and no container: value 22 may be absent
    for (const auto& values : accepted) {
        EXPECT_EQ(Offer(values), S_OK);
        // The 22-value array reads as N = 0 and the 26-value one as N = 3.
        EXPECT_EQ(g_schedule.lpConfigValues[iKestContainerCount].Value.l, values.size() > 22 ? 3 : 0);
    }
}

struct TextCase {
    const char* name;
    Schedule schedule;
    std::string text;
};

// Weekly and Monthly prepend the change line that heads those texts.
std::string Weekly(const std::string& lines) { return "Configuration changed to a weekly schedule.\r\n" + lines; }
std::string Monthly(const std::string& lines) { return "Configuration changed to a monthly schedule.\r\n" + lines; }

// Read from the cases: kind is matched without regard to case, only daily and weekly are
// recognised and anything else is monthly; days are listed Sunday first. A fixed day prints lDayN
// as a number with lFixedInterval; otherwise lOrdinal 0 to 4 gives first to last and lDayKind 0 to
// 9 gives day, weekday, weekend day, then sunday to saturday, with lOrdinalInterval. An
// out-of-range ordinal prints last and an out-of-range kind prints sunday.
const std::vector<TextCase> textCases{
    {"daily", {.kind = "Daily", .lDaily = 3},
     "Configuration changed to a daily schedule.\r\nScheduled for intervals of 3 day(s) at 00:00 hours."},
    {"daily in capitals", {.kind = "DAILY", .lDaily = 0},
     "Configuration changed to a daily schedule.\r\nScheduled for intervals of 0 day(s) at 00:00 hours."},
    {"daily with a negative interval", {.kind = "daily", .lDaily = -1},
     "Configuration changed to a daily schedule.\r\nScheduled for intervals of -1 day(s) at 00:00 hours."},
    {"weekly, no day", {.kind = "weekly", .lWeekly = 1},
     Weekly("Scheduled for intervals of 1 week(s) at 00:00 hours.\r\nWhich days of the week?")},
    {"weekly, Monday and Friday", {.kind = "Weekly", .lWeekly = 2, .fDaysMonToSun = fMon | fFri},
     Weekly("Scheduled for intervals of 2 week(s) at 00:00 hours.\r\nWhich days of the week?\r\n\tMonday\r\n\tFriday")},
    {"weekly, Saturday and Sunday, Sunday first", {.kind = "WEEKLY", .lWeekly = 4, .fDaysMonToSun = fSat | fSun},
     Weekly("Scheduled for intervals of 4 week(s) at 00:00 hours.\r\nWhich days of the week?\r\n\tSunday\r\n\tSaturday")},
    {"weekly, interval 0", {.kind = "Weekly", .lWeekly = 0, .fDaysMonToSun = fWed},
     Weekly("Scheduled for intervals of 0 week(s) at 00:00 hours.\r\nWhich days of the week?\r\n\tWednesday")},
    {"weekly, every day", {.kind = "Weekly", .lWeekly = 1, .fDaysMonToSun = 0x7F},
     Weekly("Scheduled for intervals of 1 week(s) at 00:00 hours.\r\nWhich days of the week?\r\n\tSunday\r\n\tMonday"
            "\r\n\tTuesday\r\n\tWednesday\r\n\tThurdsay\r\n\tFriday\r\n\tSaturday")},
    {"monthly, fixed day", {.kind = "Monthly", .fFixedDay = true, .lDayN = 15, .lFixedInterval = 2},
     Monthly("Scheduled for intervals of 2 month(s) at 00:00 hours on the 15 day of the month")},
    {"monthly, fixed day 0", {.kind = "", .fFixedDay = true, .lDayN = 0, .lFixedInterval = 1},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the 0 day of the month")},
    {"monthly, first day", {.kind = "Day", .fFixedDay = false, .lOrdinal = 0, .lDayKind = 0, .lOrdinalInterval = 3},
     Monthly("Scheduled for intervals of 3 month(s) at 00:00 hours on the first day of the month")},
    {"monthly, second weekday", {.kind = "x", .fFixedDay = false, .lOrdinal = 1, .lDayKind = 1},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the second weekday of the month")},
    {"monthly, third weekend day", {.kind = "x", .fFixedDay = false, .lOrdinal = 2, .lDayKind = 2},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the third weekend day of the month")},
    {"monthly, fourth sunday", {.kind = "x", .fFixedDay = false, .lOrdinal = 3, .lDayKind = 3},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the forth sunday of the month")},
    {"monthly, last monday", {.kind = "x", .fFixedDay = false, .lOrdinal = 4, .lDayKind = 4},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the last monday of the month")},
    {"monthly, tuesday", {.kind = "x", .fFixedDay = false, .lDayKind = 5},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the first tuesday of the month")},
    {"monthly, wednesday", {.kind = "x", .fFixedDay = false, .lDayKind = 6},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the first wednesday of the month")},
    {"monthly, forth thursday", {.kind = "x", .fFixedDay = false, .lOrdinal = 3, .lDayKind = 7},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the forth thursday of the month")},
    {"monthly, friday", {.kind = "x", .fFixedDay = false, .lDayKind = 8},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the first friday of the month")},
    {"monthly, saturday", {.kind = "x", .fFixedDay = false, .lDayKind = 9},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the first saturday of the month")},
    {"monthly, ordinal 9 and kind 12", {.kind = "Monthly", .fFixedDay = false, .lOrdinal = 9, .lDayKind = 12},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the last sunday of the month")},
    {"monthly, negative ordinal and kind", {.kind = "Monthly", .fFixedDay = false, .lOrdinal = -1, .lDayKind = -1},
     Monthly("Scheduled for intervals of 1 month(s) at 00:00 hours on the last sunday of the month")},
};

TEST_F(KestDataConfiguration, EveryScheduleTextByteForByte)
{
    std::vector<AgentEvent> expected;
    for (const auto& textCase : textCases) {
        SCOPED_TRACE(textCase.name);
        ASSERT_EQ(Offer(Layout(textCase.schedule)), S_OK);
        // g_szMessage holds the text of the last accepted change, and each accepted change also
        // logs that text once as an information event.
        EXPECT_EQ(std::string(g_szMessage), textCase.text);
        expected.push_back(Information(textCase.text));
    }
    EXPECT_EQ(Events(), expected);
}

TEST_F(KestDataConfiguration, TheLongestWeeklyTextIsExactly203CharactersAndFits)
{
    // INT_MIN prints as the longest number, -2147483648, and all seven days give the longest day
    // list.
    ASSERT_EQ(Offer(Layout({.kind = "Weekly", .lWeekly = INT_MIN, .fDaysMonToSun = 0x7F})), S_OK);
    std::string text =
        "Configuration changed to a weekly schedule.\r\nScheduled for intervals of -2147483648 week(s) at 00:00 hours."
        "\r\nWhich days of the week?\r\n\tSunday\r\n\tMonday\r\n\tTuesday\r\n\tWednesday\r\n\tThurdsay\r\n\tFriday"
        "\r\n\tSaturday";
    EXPECT_EQ(text.size(), 203u);
    // 203 characters plus the terminating zero fill the 204-byte g_szMessage exactly.
    EXPECT_EQ(sizeof(g_szMessage), 204u);
    EXPECT_EQ(std::string(g_szMessage), text);
    EXPECT_EQ(Events(), std::vector<AgentEvent>{Information(text)});
}

TEST_F(KestDataConfiguration, WeeklyScheduleStateAndItsDayMask)
{
    // Non-zero values set beforehand show that a weekly change clears the week count and the
    // last-evaluated time.
    g_schedule.cWeeks = 5;
    g_schedule.stLastEvaluated = {2024, 3, 1, 11, 0, 5, 0, 0};
    ASSERT_EQ(Offer(Layout({.kind = "Weekly", .lWeekly = 1, .fDaysMonToSun = fSat})), S_OK);
    EXPECT_EQ(g_schedule.ulKind, ulScheduleWeekly);
    EXPECT_EQ(g_schedule.ulWeeklyInterval, 1u);
    EXPECT_EQ(g_schedule.cWeeks, 0u);
    // ulDayMask counts from Sunday, unlike the Monday-first array: Saturday alone is bit 6, 0x40,
    // and Sunday to Thursday are bits 0 to 4, 0x1F.
    EXPECT_EQ(g_schedule.ulDayMask, 0x40u);
    EXPECT_EQ(g_schedule.stLastEvaluated.wYear, 0);
    EXPECT_EQ(g_schedule.stLastEvaluated.wDay, 0);

    ASSERT_EQ(Offer(Layout({.kind = "Weekly", .lWeekly = 2, .fDaysMonToSun = fSun | fMon | fTue | fWed | fThu})), S_OK);
    EXPECT_EQ(g_schedule.ulDayMask, 0x1Fu);

    // A weekly interval of 0 works as 1, as the daily and monthly ones do.
    ASSERT_EQ(Offer(Layout({.kind = "Weekly", .lWeekly = 0, .fDaysMonToSun = 0})), S_OK);
    EXPECT_EQ(g_schedule.ulWeeklyInterval, 1u);
    EXPECT_EQ(g_schedule.ulDayMask, 0u);
}

TEST_F(KestDataConfiguration, EachChangeResetsTheSelectedKindAndKeepsTheOthers)
{
    // cDays and cWeeks are set by hand between changes to see which of them each change resets.
    ASSERT_EQ(Offer(Layout({.kind = "Daily", .lDaily = 4})), S_OK);
    EXPECT_EQ(g_schedule.ulKind, ulScheduleDaily);
    EXPECT_EQ(g_schedule.ulDailyInterval, 4u);
    g_schedule.cDays = 3;

    ASSERT_EQ(Offer(Layout({.kind = "weekly", .lWeekly = 2})), S_OK);
    EXPECT_EQ(g_schedule.cWeeks, 0u);
    EXPECT_EQ(g_schedule.cDays, 3u);  // the daily members wait for the next daily change
    g_schedule.cWeeks = 1;

    ASSERT_EQ(Offer(Layout({.kind = "daily", .lDaily = 4})), S_OK);
    EXPECT_EQ(g_schedule.cDays, 0u);
    EXPECT_EQ(g_schedule.cWeeks, 1u);
}

TEST_F(KestDataConfiguration, MonthlyChangesSetAllSevenMonthlyMembers)
{
    // Non-zero monthly counters set beforehand must all be zeroed by the change.
    g_schedule.cMonths = 2;
    g_schedule.ulCurrentMonth = 5;
    g_schedule.ulLastRunMonth = 4;
    ASSERT_EQ(Offer(Layout({.kind = "Monthly", .fFixedDay = false, .lOrdinal = 3, .lDayKind = 7,
                            .lOrdinalInterval = 6})),
              S_OK);
    EXPECT_EQ(g_schedule.ulKind, ulScheduleMonthly);
    EXPECT_EQ(g_schedule.ulMonthlyInterval, 6u);
    // The ordinal form takes its interval from lOrdinalInterval, 6, and leaves ulDayN at 0.
    EXPECT_EQ(g_schedule.ulOrdinal, 3u);
    EXPECT_EQ(g_schedule.ulDayKind, 7u);
    EXPECT_EQ(g_schedule.ulDayN, 0u);
    EXPECT_EQ(g_schedule.cMonths, 0u);
    EXPECT_EQ(g_schedule.ulCurrentMonth, 0u);
    EXPECT_EQ(g_schedule.ulLastRunMonth, 0u);

    ASSERT_EQ(Offer(Layout({.kind = "Monthly", .fFixedDay = true, .lDayN = 15, .lFixedInterval = 2,
                            .lOrdinal = 3, .lDayKind = 7})),
              S_OK);
    // The fixed form takes lFixedInterval, 2, and zeroes ulOrdinal and ulDayKind even though the
    // array still carries 3 and 7.
    EXPECT_EQ(g_schedule.ulDayN, 15u);
    EXPECT_EQ(g_schedule.ulMonthlyInterval, 2u);
    EXPECT_EQ(g_schedule.ulOrdinal, 0u);
    EXPECT_EQ(g_schedule.ulDayKind, 0u);
}

TEST_F(KestDataConfiguration, AnAcceptedArrayReplacesAndFreesTheOldOne)
{
    ASSERT_EQ(Offer(Layout({.kind = "Daily"})), S_OK);
    ASSERT_EQ(Offer(Layout({.kind = "Daily"}, 2)), S_OK);
    // The second of two containers is read, so g_schedule now holds the new array.
    EXPECT_STREQ(g_schedule.lpConfigValues[iKestFirstContainer + 1].Value.lpszA, "Recipients;t;0;0;0;0;0;xx");
    // The leak check of the fixture shows that the first array was freed.
}

}  // namespace
