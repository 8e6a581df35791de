// The schedule's timer on the agent's session: start and stop, the KestData subscription,
// the run window after midnight on the manual clock, changes picked up by a tick, and
// ticks while the configuration cannot be read.
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "agent_org.h"
#include "engine_codes.h"
#include "kestdata_configuration.h"
#include "schedule.h"
#include "schedule_events.h"
#include "simhost/clock.h"
#include "simhost/faults.h"

namespace {

using cleanup_testing::AgentEvent;
using cleanup_testing::Error;
using cleanup_testing::Information;
using nlohmann::json;

const char szDailyEvent[] = "Configuration changed to a daily schedule.\r\n"
                            "Scheduled for intervals of 1 day(s) at 00:00 hours.";
const char szInvalid[] = "Invalid extension data. Please configure the Sorvane Agent.";
const char szUnableToQuery[] = "Unable to query configuration data.";

// Daily, every day, with no container entries: a run logs its start and its summary.
json DailyKestData(const std::string& unread = "")
{
    return json::array({"Daily", 1, 1, false, false, false, false, false, false, false, true, 1, 1, 0, 0, 1, "SRV1",
                        "Org", "Site", "/", ";", 0, unread});
}

AgentEvent RunStartedAt(const std::string& dateAndTime)
{
    return Information("Sorvane Agent started processing mailboxes at the scheduled time of " + dateAndTime + ".");
}

class ScheduleTimer : public cleanup_testing::AgentOrgTest {
protected:
    void SetUp() override
    {
        // Sunday 10 March 2024, shortly before midnight.
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 10, 23, 58, 0));
        AgentOrgTest::SetUp();
        g_schedule = ScheduleState{};
    }
    void TearDown() override
    {
        StopSchedule();
        g_schedule = ScheduleState{};
        AgentOrgTest::TearDown();
        simhost::clock::use_real();
    }

    void SetKestData(const json& values)
    {
        auto file = machine_ / "kestdata.json";
        std::ofstream(file) << values.dump();
        auto result = simhost::testing::run_tool(machine_, {"kestdata", "set", file.string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }

    // A tick of the schedule timer at a local time of March 2024.
    void TickAt(int day, int hour, int minute)
    {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, day, hour, minute, 0));
        ScheduleTimerProc(nullptr, WM_TIMER, g_schedule.idTimer, 0);
    }

    std::vector<AgentEvent> ScheduleEvents() { return cleanup_testing::WithRunStartsOnly(Events()); }
};

TEST_F(ScheduleTimer, StartsTimerAndWatcherWithTheConfigurationAndStopUndoesAll)
{
    SetKestData(DailyKestData());
    ASSERT_EQ(HrStartSchedule(), S_OK);
    EXPECT_NE(g_schedule.idTimer, 0u);
    EXPECT_NE(g_schedule.lpWatcher, nullptr);
    EXPECT_NE(g_schedule.lpConfigValues, nullptr);
    EXPECT_EQ(Events(), std::vector<AgentEvent>{Information(szDailyEvent)});

    const UINT_PTR idTimer = g_schedule.idTimer;
    StopSchedule();
    EXPECT_EQ(g_schedule.idTimer, 0u);
    EXPECT_EQ(g_schedule.lpWatcher, nullptr);
    EXPECT_EQ(g_schedule.lpConfigValues, nullptr);
    EXPECT_FALSE(KillTimer(nullptr, idTimer)) << "the timer outlived the stop";

    // A start after a stop sets a timer of its own again.
    ASSERT_EQ(HrStartSchedule(), S_OK);
    EXPECT_NE(g_schedule.idTimer, 0u);
    EXPECT_TRUE(KillTimer(nullptr, g_schedule.idTimer));
    g_schedule.idTimer = 0;
}

TEST_F(ScheduleTimer, MissingKestDataFailsTheStartAfterOneErrorAndLeavesNothing)
{
    EXPECT_EQ(HrStartSchedule(), E_AGENT_INVALID_CONFIG);
    EXPECT_EQ(Events(), std::vector<AgentEvent>{Error(szInvalid)});
    EXPECT_EQ(g_schedule.idTimer, 0u);
    EXPECT_EQ(g_schedule.lpWatcher, nullptr);
    EXPECT_EQ(g_schedule.lpConfigValues, nullptr);
}

TEST_F(ScheduleTimer, NoTimerMeansNoStart)
{
    SetKestData(DailyKestData());
    simhost::faults::inject("SetTimer");
    EXPECT_EQ(HrStartSchedule(), E_FAIL);
    EXPECT_EQ(Events(), std::vector<AgentEvent>{});
    EXPECT_EQ(g_schedule.idTimer, 0u);
    EXPECT_EQ(g_schedule.lpWatcher, nullptr);
}

// The first tick of a date from 00:00 to 00:10 evaluates it; later ticks of that date,
// and every tick of a date whose first tick comes after 00:10, do not.
TEST_F(ScheduleTimer, EvaluatesEachDateOnceInsideTheRunWindow)
{
    SetKestData(DailyKestData());
    ASSERT_EQ(HrStartSchedule(), S_OK);
    TickAt(10, 23, 58);
    TickAt(11, 0, 3);
    TickAt(11, 0, 8);
    TickAt(12, 0, 10);
    TickAt(12, 0, 11);
    TickAt(13, 0, 11);
    TickAt(13, 0, 16);
    TickAt(14, 0, 0);
    TickAt(14, 0, 5);
    const std::vector<AgentEvent> expected = {
        Information(szDailyEvent),
        RunStartedAt("03/11/24 00:03:00"),
        RunStartedAt("03/12/24 00:10:00"),
        RunStartedAt("03/14/24 00:00:00"),
    };
    EXPECT_EQ(ScheduleEvents(), expected);
}

// The timer itself, dispatched by a message loop: set at 23:51, it ticks at 23:56, 00:01
// and 00:06, and only the 00:01 tick runs.
TEST_F(ScheduleTimer, TheFiveMinuteTimerCarriesTheScheduleAcrossMidnight)
{
    SetKestData(DailyKestData());
    simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 10, 23, 51, 0));
    ASSERT_EQ(HrStartSchedule(), S_OK);

    const int cTicks = 3;
    std::atomic<int> cDispatched = 0;
    std::thread clockHand([&] {
        for (int i = 0; i < cTicks; i++) {
            while (cDispatched < i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
            simhost::clock::advance(std::chrono::minutes(5));
        }
    });
    for (int i = 0; i < cTicks; i++) {
        MSG msg;
        ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        DispatchMessageA(&msg);
        cDispatched++;
    }
    clockHand.join();
    const std::vector<AgentEvent> expected = {Information(szDailyEvent), RunStartedAt("03/11/24 00:01:00")};
    EXPECT_EQ(ScheduleEvents(), expected);
}

// A change accepted inside the run window evaluates the day again with fresh counters:
// with a daily interval of 1, a second run that day.
TEST_F(ScheduleTimer, AChangePickedUpInsideTheWindowEvaluatesTheDayAgain)
{
    SetKestData(DailyKestData());
    ASSERT_EQ(HrStartSchedule(), S_OK);
    TickAt(11, 0, 0);
    SetKestData(DailyKestData("changed"));
    TickAt(11, 0, 5);
    TickAt(11, 0, 10);
    const std::vector<AgentEvent> expected = {
        Information(szDailyEvent),
        RunStartedAt("03/11/24 00:00:00"),
        Information(szDailyEvent),
        RunStartedAt("03/11/24 00:05:00"),
    };
    EXPECT_EQ(ScheduleEvents(), expected);
}

// While the section cannot be taken, every tick logs the refusal and the failed query,
// at any time of day, and evaluates nothing; a nested tick does not even refresh.
TEST_F(ScheduleTimer, EveryTickWhileTheRefreshFailsLogsOnlyThatIt)
{
    SetKestData(DailyKestData());
    ASSERT_EQ(HrStartSchedule(), S_OK);
    json tooShort = DailyKestData();
    tooShort.erase(tooShort.size() - 1);
    tooShort.erase(tooShort.size() - 1);
    SetKestData(tooShort);
    TickAt(10, 23, 59);
    TickAt(11, 0, 4);
    g_schedule.fBusy = TRUE;
    TickAt(11, 0, 9);
    g_schedule.fBusy = FALSE;
    const std::vector<AgentEvent> expected = {
        Information(szDailyEvent), Error(szInvalid), Error(szUnableToQuery), Error(szInvalid), Error(szUnableToQuery),
    };
    EXPECT_EQ(ScheduleEvents(), expected);

    // Once the section is whole again the next tick inside the window runs.
    SetKestData(DailyKestData());
    TickAt(11, 0, 10);
    EXPECT_EQ(ScheduleEvents().back(), RunStartedAt("03/11/24 00:10:00"));
}

}  // namespace
