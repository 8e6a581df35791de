// The agent's life through its three service functions, on a machine made from the
// examples with the simhost tool: start-up, the worker, shutdown, and each way start-up
// can fail, with the events, exit codes and stop request each leaves.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "agent_events.h"
#include "agent_life_cycle.h"
#include "agent_profile.h"
#include "agent_session.h"
#include "kestdata_configuration.h"
#include "service_entry.h"
#include "service_host_state.h"
#include "simhost/clock.h"
#include "simhost/faults.h"
#include "simhost/mapi_admin.h"
#include "simhost/mapi_util.h"
#include "simhost/mutex.h"

namespace {

using cleanup_testing::AgentEvent;
using cleanup_testing::Error;
using cleanup_testing::Information;

const char szStartingUp[] = "Sorvane Agent is starting up.\r\nVersion 4,0,1,0.";
const char szWeeklyEvent[] = "Configuration changed to a weekly schedule.\r\n"
                             "Scheduled for intervals of 1 week(s) at 00:00 hours.\r\n"
                             "Which days of the week?\r\n\tMonday\r\n\tThurdsay";
const char szShutdown[] = "Sorvane Agent Shutdown.";

class AgentLifeCycle : public cleanup_testing::AgentMachineTest {
protected:
    void SetUp() override
    {
        // A still clock gives the profile name that start-up will make.
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 9, 0, 0));
        AgentMachineTest::SetUp();
        // Start-up opens the agent's event source itself.
        HrCloseEventSource();
        // The service name doubles as the event source that start-up opens, so it must match the
        // "Tarnwick" source that Events reads back.
        lstrcpynA(g_shs.szServiceName, "Tarnwick", cchServiceNameMax);
        // Both events are manual-reset and start unsignalled. A stop request therefore stays
        // signalled for every later check, such as FStopRequested and the worker's wait.
        g_shs.hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        g_shs.hDoneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        // The handles are closed before g_shs is reset, because the reset drops them. g_schedule
        // is reset too, so a timer id or watcher left by one test cannot reach the next.
        CloseAgentHandle(g_shs.hStopEvent);
        CloseAgentHandle(g_shs.hDoneEvent);
        g_shs = ServiceHostState{};
        g_schedule = ScheduleState{};
        AgentMachineTest::TearDown();
        simhost::clock::use_real();
    }

    // An ASSERT failure here returns only from Tool, not from the calling test, which goes on to
    // its next step.
    void Tool(const std::vector<std::string>& arguments)
    {
        auto result = simhost::testing::run_tool(machine_, arguments);
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }
    // Passing false loads only the organisation and leaves the machine without KestData, which is
    // the case where the schedule refuses to start.
    void LoadExamples(bool fWithKestData = true)
    {
        Tool({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
        if (fWithKestData) Tool({"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"});
    }

    // A zero timeout polls without waiting: true only while the stop event is signalled at this
    // moment.
    static bool FStopRequested() { return WaitForSingleObject(g_shs.hStopEvent, 0) == WAIT_OBJECT_0; }

    // Runs in its own MAPI initialisation, so it can list profiles before start-up, after shutdown
    // or after a failed start. The list is empty when any step of the chain fails.
    static std::vector<std::string> ProfileNames()
    {
        std::vector<std::string> names;
        EXPECT_EQ(MAPIInitialize(nullptr), S_OK);
        LPPROFADMIN lpAdmin = nullptr;
        LPMAPITABLE lpTable = nullptr;
        LPSRowSet lpRows = nullptr;
        // The single column makes lpProps[0] of each row the display name read below.
        SizedSPropTagArray<1> columns{1, {PR_DISPLAY_NAME}};
        if (MAPIAdminProfiles(0, &lpAdmin) == S_OK && lpAdmin->GetProfileTable(0, &lpTable) == S_OK &&
            HrQueryAllRows(lpTable, columns.get(), nullptr, nullptr, 0, &lpRows) == S_OK) {
            for (ULONG i = 0; i < lpRows->cRows; i++) names.emplace_back(lpRows->aRow[i].lpProps[0].Value.lpszA);
        }
        // Reached whichever steps succeeded; pointers of steps that were not reached are still
        // null here.
        FreeProws(lpRows);
        UlRelease(lpTable);
        UlRelease(lpAdmin);
        // Balances the MAPIInitialize above, leaving the initialisation count as it was before the
        // call.
        MAPIUninitialize();
        return names;
    }

    // What a failed start-up leaves: the source, its exit codes and the stop request.
    void ExpectFailedStartupLeftNothing(HRESULT hr)
    {
        // A failed start-up reports the generic ERROR_INTERNAL_ERROR as its Win32 code and carries
        // the failing HRESULT, cast to DWORD, as the service-specific code.
        EXPECT_EQ(g_shs.dwWin32ExitCode, ERROR_INTERNAL_ERROR);
        EXPECT_EQ(g_shs.dwServiceExitCode, static_cast<DWORD>(hr));
        // A failed start-up signals the stop event itself, so the host stops the service.
        EXPECT_TRUE(FStopRequested());
        EXPECT_EQ(g_lpAgentSession, nullptr);
        EXPECT_EQ(g_lpAgentAddrBook, nullptr);
        EXPECT_EQ(g_lpAgentStore, nullptr);
        EXPECT_EQ(g_lpAgentOutbox, nullptr);
        EXPECT_FALSE(g_fMapiInitialized);
        // A zero timer id and a null watcher mean the schedule was never left running.
        EXPECT_EQ(g_schedule.idTimer, 0u);
        EXPECT_EQ(g_schedule.lpWatcher, nullptr);
        // No profile may outlive the failed start, whichever step failed.
        EXPECT_EQ(ProfileNames(), std::vector<std::string>{});
    }
};

TEST_F(AgentLifeCycle, StartsWorksAndShutsDownInOrder)
{
    LoadExamples();
    // All four arguments are null; start-up takes its settings from the machine.
    ASSERT_EQ(HrAgentStartup(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_NE(g_lpAgentSession, nullptr);
    EXPECT_NE(g_lpAgentAddrBook, nullptr);
    ASSERT_NE(g_lpAgentStore, nullptr);
    EXPECT_NE(g_lpAgentStore->lpMsgStore, nullptr);
    ASSERT_NE(g_lpAgentOutbox, nullptr);
    EXPECT_NE(g_lpAgentOutbox->lpFolder, nullptr);
    EXPECT_TRUE(g_fMapiInitialized);
    EXPECT_NE(g_schedule.idTimer, 0u);
    EXPECT_FALSE(FStopRequested());
    // The profile existed for the logon alone; the session works on without it.
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{});
    // The store kept by the logon still answers calls after its profile is gone.
    EXPECT_EQ(g_lpAgentStore->HrGetValidFolderMask(), S_OK);

    // The worker is given nothing: it waits on the stop event that start-up kept.
    HANDLE hWorker = CreateThread(nullptr, 0, AgentWorkerThreadProc, nullptr, 0, nullptr);
    ASSERT_NE(hWorker, nullptr);
    // A zero timeout shows the worker has not yet signalled done before any stop is requested.
    EXPECT_EQ(WaitForSingleObject(g_shs.hDoneEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    RequestAgentStop();
    // The worker signals done only after the stop request; the 10-second limit keeps a hung worker
    // from hanging the test.
    EXPECT_EQ(WaitForSingleObject(g_shs.hDoneEvent, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hWorker, 10000), WAIT_OBJECT_0);
    DWORD dwExitCode = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeThread(hWorker, &dwExitCode));
    EXPECT_EQ(dwExitCode, 0u);
    CloseHandle(hWorker);

    // Shutdown runs after the worker has ended and releases the schedule, the session objects and
    // MAPI.
    EXPECT_EQ(HrAgentShutdown(), S_OK);
    EXPECT_EQ(g_schedule.idTimer, 0u);
    EXPECT_EQ(g_schedule.lpWatcher, nullptr);
    EXPECT_EQ(g_schedule.lpConfigValues, nullptr);
    EXPECT_EQ(g_lpAgentSession, nullptr);
    EXPECT_EQ(g_lpAgentStore, nullptr);
    EXPECT_FALSE(g_fMapiInitialized);
    const std::vector<AgentEvent> expected = {
        Information(szStartingUp),
        Information(szWeeklyEvent),
        Information("Sorvane Agent started."),
        Information("Sorvane Agent is stopping."),
        Information(szShutdown),
    };
    EXPECT_EQ(Events(), expected);
    // The source is closed: nothing more reaches the log.
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "after shutdown", 0);
    // The count is unchanged, proving the event logged after shutdown was dropped by the closed
    // source.
    EXPECT_EQ(Events().size(), expected.size());
}

// Without KestData the schedule refuses to start, and with it the agent.
TEST_F(AgentLifeCycle, MissingKestDataStopsTheAgentAndAShutdownFindsNothingToRelease)
{
    LoadExamples(false);
    // With no KestData, the schedule start fails with E_FAIL and start-up passes that code on.
    EXPECT_EQ(HrAgentStartup(nullptr, nullptr, nullptr, nullptr), E_FAIL);
    ExpectFailedStartupLeftNothing(E_FAIL);

    // Shutdown after a failed start still succeeds and still logs its shutdown event.
    EXPECT_EQ(HrAgentShutdown(), S_OK);
    const std::vector<AgentEvent> expected = {
        Information(szStartingUp),
        Error("Invalid extension data. Please configure the Sorvane Agent."),
        Error("Sorvane Agent's schedule failed to start."),
        Information(szShutdown),
    };
    EXPECT_EQ(Events(), expected);
}

TEST_F(AgentLifeCycle, FailedMapiInitializeIsNotUndone)
{
    LoadExamples();
    // The injected fault makes MAPIInitialize fail, so start-up stops before any profile or logon
    // exists.
    simhost::faults::inject("MAPIInitialize");
    EXPECT_EQ(HrAgentStartup(nullptr, nullptr, nullptr, nullptr), E_FAIL);
    ExpectFailedStartupLeftNothing(E_FAIL);
    const std::vector<AgentEvent> expected = {Information(szStartingUp),
                                              Error("Sorvane Agent failed to initialize MAPI.")};
    EXPECT_EQ(Events(), expected);
}

// A machine without the agent's service Parameters gives no profile to log on with.
TEST_F(AgentLifeCycle, ProfileThatCannotBeMadeEndsTheStartWithItsOwnCode)
{
    // The examples are never loaded, so the machine has only what init made.
    HRESULT hr = HrAgentStartup(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(FAILED(hr));
    // The code must come from the profile step itself, not from the E_FAIL used by the other
    // failures.
    EXPECT_NE(hr, E_FAIL);
    ExpectFailedStartupLeftNothing(hr);
    const std::vector<AgentEvent> expected = {Information(szStartingUp),
                                              Error("Sorvane Agent failed to create profile.")};
    EXPECT_EQ(Events(), expected);
}

// Another agent that keeps MAPISVC.INF locked holds this start-up for 30 seconds at
// most; then the start fails with an event that says why.
TEST_F(AgentLifeCycle, AnotherAgentHoldingMapiSvcInfFailsTheStartAfterThirtySeconds)
{
    LoadExamples();
    // The test thread takes the lock at creation, so start-up must wait for it.
    HANDLE hMutex = CreateMutexA(nullptr, TRUE, szAgentServiceInfMutex);
    ASSERT_NE(hMutex, nullptr);
    auto startup = std::async(std::launch::async, [] { return HrAgentStartup(nullptr, nullptr, nullptr, nullptr); });
    // The manual clock must report one thread in a timed wait. Otherwise the lock is released so
    // the start-up ends.
    if (!simhost::clock::wait_for_timed_waiters(1)) {
        ReleaseMutex(hMutex);  // so that the start-up, and with it the test, ends
        FAIL() << "the start-up does not wait for the lock with a time limit";
    }
    // One millisecond short of the limit, the start-up must still be waiting. The 200 ms real-time
    // wait only confirms it has not returned.
    simhost::clock::advance(std::chrono::milliseconds(dwAgentServiceInfWait - 1));
    EXPECT_EQ(startup.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // The last millisecond reaches the limit, so start-up gives up and returns.
    simhost::clock::advance(std::chrono::milliseconds(1));
    EXPECT_EQ(startup.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The test thread still owns the mutex, so the release succeeds. It also frees a start-up that
    // ignored the limit, so get() cannot hang.
    EXPECT_TRUE(ReleaseMutex(hMutex));  // lets a start-up that still waits end the test
    HRESULT hr = startup.get();
    CloseHandle(hMutex);

    EXPECT_EQ(hr, hrAgentServiceInfBusy);
    ExpectFailedStartupLeftNothing(hr);
    const std::vector<AgentEvent> expected = {
        Information(szStartingUp),
        Error("Sorvane Agent failed to create profile.\r\nAnother agent kept MAPISVC.INF locked for more than 30 "
              "seconds."),
    };
    EXPECT_EQ(Events(), expected);
}

// The fixed clock gives this test the same unique name that start-up will make, so a profile of
// that name already exists when start-up runs.
TEST_F(AgentLifeCycle, AProfileOfTheSameNameIsUsedAndDeleted)
{
    LoadExamples();
    char szProfileName[cbAgentProfileName];
    ASSERT_EQ(HrMakeUniqueProfileName("Tarnwick", cbAgentProfileName, szProfileName), S_OK);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(HrCreateAgentProfile("Tarnwick", szProfileName), S_OK);
    MAPIUninitialize();
    ASSERT_EQ(ProfileNames(), std::vector<std::string>{szProfileName});

    ASSERT_EQ(HrAgentStartup(nullptr, nullptr, nullptr, nullptr), S_OK);
    // Start-up logs on with the existing profile and then deletes it, leaving no profile.
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{});
    EXPECT_EQ(HrAgentShutdown(), S_OK);
    EXPECT_EQ(Events().size(), 3u);
}

TEST_F(AgentLifeCycle, ScheduleThatCannotStartReleasesTheLogon)
{
    LoadExamples();
    // The SetTimer fault fails the schedule after the logon has succeeded.
    // ExpectFailedStartupLeftNothing then checks that the session objects and MAPI were released
    // again.
    simhost::faults::inject("SetTimer");
    EXPECT_EQ(HrAgentStartup(nullptr, nullptr, nullptr, nullptr), E_FAIL);
    ExpectFailedStartupLeftNothing(E_FAIL);
    const std::vector<AgentEvent> expected = {Information(szStartingUp),
                                              Error("Sorvane Agent's schedule failed to start.")};
    EXPECT_EQ(Events(), expected);
}

}  // namespace
