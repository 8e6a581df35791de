// Every way the start can fail before the agent's message loop runs, and the exit codes
// each one leaves for the STOPPED report and the console exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_run.h"
#include "own_process.h"
#include "service_host_state.h"
#include "service_run.h"
#include "simhost/faults.h"
#include "test_agent.h"

namespace {

using Calls = std::vector<std::string>;

struct FailureCase {
    const char* what;
    const char* failingCall;  // the platform call made to fail, or null
    unsigned skip;            // successful calls before it fails
    HRESULT hrStartup;
    Calls calls;              // what the engine's functions saw
    size_t cStartReports;     // START_PENDING and RUNNING reports made before STOPPED
};

const FailureCase kFailures[] = {
    {"stop event not created", "CreateEventA", 0, S_OK, {}, 1},
    {"done event not created", "CreateEventA", 3, S_OK, {}, 1},
    {"window thread not started", "CreateThread", 0, S_OK, {}, 2},
    {"window class not registered", "RegisterClassA", 0, S_OK, {}, 3},
    {"window not created", "CreateWindowExA", 0, S_OK, {}, 3},
    {"start-up failed", nullptr, 0, E_FAIL, {"startup"}, 3},
    {"stop-watch thread not started", "CreateThread", 1, S_OK, {"startup", "shutdown"}, 3},
    // Stops through the loop and the stop sequence, without waiting for "done".
    {"worker thread not started", "CreateThread", 2, S_OK, {"startup", "shutdown"}, 3},
};

TEST(StartFailure, ConsoleRunEndsWithLogonFailedExitCode)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        RunInOwnProcess([&] {
            test_agent::configure({.hrStartup = c.hrStartup});
            if (c.failingCall != nullptr) simhost::faults::inject(c.failingCall, {}, c.skip);
            auto run = StartWinMain({"NOTSERV", "Sample"});
            EXPECT_EQ(ExitCodeWithin(run), static_cast<int>(ERROR_SERVICE_LOGON_FAILED));
            EXPECT_EQ(g_shs.dwServiceExitCode, 0u);  // the start-up's own 42 is replaced
            EXPECT_EQ(test_agent::calls(), c.calls);
            for (HANDLE hLeft : {g_shs.hStopEvent, g_shs.hPauseEvent, g_shs.hContinueEvent, g_shs.hDoneEvent,
                                 g_shs.hWindowThread}) {
                EXPECT_EQ(hLeft, nullptr);
            }
        });
    }
}

TEST(StartFailure, ServiceEndsStoppedWithLogonFailed)
{
    const std::vector<Report> startReports = {Pending(SERVICE_START_PENDING, 1), Pending(SERVICE_START_PENDING, 2),
                                              Settled(SERVICE_RUNNING)};
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        RunInOwnProcess([&] {
            test_agent::configure({.hrStartup = c.hrStartup});
            if (c.failingCall != nullptr) simhost::faults::inject(c.failingCall, {}, c.skip);
            ServiceRun run;
            ASSERT_TRUE(run.finished());
            std::vector<Report> expected(startReports.begin(), startReports.begin() + c.cStartReports);
            expected.push_back(Stopped(ERROR_SERVICE_LOGON_FAILED, 0));
            EXPECT_EQ(run.reports(), expected);
            EXPECT_EQ(test_agent::calls(), c.calls);
        });
    }
}

TEST(StartFailure, FailedStatusReportsStopTheService)
{
    struct Case {
        const char* what;
        unsigned skip;  // successful SetServiceStatus calls before the one that fails
        std::vector<Report> reports;
        Calls calls;
    };
    const Calls wholeRun = {"startup", "worker", "worker signalled", "worker ends", "shutdown"};
    const Case cases[] = {
        {"first start report", 0, {Stopped(ERROR_SERVICE_LOGON_FAILED, 0)}, {}},
        {"second start report", 1, {Pending(SERVICE_START_PENDING, 1), Stopped(ERROR_SERVICE_LOGON_FAILED, 0)}, {}},
        // The window thread runs, finds the stop requested and goes through the stop sequence.
        {"running report",
         2,
         {Pending(SERVICE_START_PENDING, 1), Pending(SERVICE_START_PENDING, 2), Pending(SERVICE_STOP_PENDING, 1),
          Stopped(0, 0)},
         wholeRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunInOwnProcess([&] {
            simhost::faults::inject("SetServiceStatus", {}, c.skip);
            ServiceRun run;
            ASSERT_TRUE(run.finished());
            EXPECT_EQ(run.reports(), c.reports);
            EXPECT_EQ(test_agent::calls(), c.calls);
        });
    }
}

TEST(StartFailure, FailedReportFromTheControlHandlerStopsARunningAgent)
{
    RunInOwnProcess([] {
        ServiceRun run;
        ASSERT_TRUE(run.running());
        simhost::faults::inject("SetServiceStatus", {});
        EXPECT_EQ(run.manager().send_control(SERVICE_CONTROL_PAUSE), ERROR_SUCCESS);
        ASSERT_TRUE(run.finished());
        const std::vector<Report> expected = {
            Pending(SERVICE_START_PENDING, 1), Pending(SERVICE_START_PENDING, 2), Settled(SERVICE_RUNNING),
            Settled(SERVICE_PAUSED),  // the first, with the pause check point, failed
            Pending(SERVICE_STOP_PENDING, 1), Stopped(0, 0),
        };
        EXPECT_EQ(run.reports(), expected);
    });
}

}  // namespace
