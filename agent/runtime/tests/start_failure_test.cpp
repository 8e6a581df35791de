// Every way the start can fail before the agent's message loop runs, and the exit codes
// each one leaves for the STOPPED report and the console exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_run.h"
#include "own_process.h"
#include "service_host_state.h"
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
};

const FailureCase kFailures[] = {
    {"stop event not created", "CreateEventA", 0, S_OK, {}},
    {"done event not created", "CreateEventA", 3, S_OK, {}},
    {"window thread not started", "CreateThread", 0, S_OK, {}},
    {"window class not registered", "RegisterClassA", 0, S_OK, {}},
    {"window not created", "CreateWindowExA", 0, S_OK, {}},
    {"start-up failed", nullptr, 0, E_FAIL, {"startup"}},
    {"stop-watch thread not started", "CreateThread", 1, S_OK, {"startup", "shutdown"}},
    // Stops through the loop and the stop sequence, without waiting for "done".
    {"worker thread not started", "CreateThread", 2, S_OK, {"startup", "shutdown"}},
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

}  // namespace
