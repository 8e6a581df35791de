// The stop sequence's wait for the worker's "done" signal.
#include <gtest/gtest.h>

#include <optional>

#include "agent_window.h"
#include "own_process.h"
#include "service_entry.h"
#include "service_host_state.h"
#include "simhost/faults.h"

namespace {

TEST(WorkerDoneWait, SignalledOrAbandonedIsDoneAnyOtherResultFails)
{
    struct Case {
        const char* what;
        std::optional<DWORD> waitResult;  // forced by fault injection; else the event is set
        HRESULT hrExpected;
    };
    const Case cases[] = {
        {"signalled", std::nullopt, S_OK},
        {"abandoned", WAIT_ABANDONED, S_OK},
        {"failed", WAIT_FAILED, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunInOwnProcess([&] {
            g_shs.fServiceMode = 0;
            // Manual-reset (TRUE) and created unsignalled (FALSE), so only SetEvent or the
            // injected result can end the wait.
            g_shs.hDoneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            if (c.waitResult) {
                // The wait is made to return this result, with ERROR_INVALID_HANDLE as the last
                // error, whatever state the event is in.
                simhost::faults::inject("WaitForSingleObject", {.error = ERROR_INVALID_HANDLE, .result = *c.waitResult});
            } else {
                SetEvent(g_shs.hDoneEvent);
            }
            // WAIT_OBJECT_0 and WAIT_ABANDONED both give S_OK here, while WAIT_FAILED gives
            // E_FAIL.
            EXPECT_EQ(HrWaitForWorkerDone(), c.hrExpected);
        });
    }
}

TEST(WorkerDoneWait, DoneWithoutEventFailsAndTwiceSucceeds)
{
    RunInOwnProcess([] {
        // Before any event exists, signalling fails with E_FAIL.
        EXPECT_EQ(HrSignalWorkerDone(), E_FAIL);
        g_shs.hDoneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(HrSignalWorkerDone(), S_OK);
        // A second signal still succeeds. The manual-reset event stays set, which the zero-timeout
        // wait below checks without blocking.
        EXPECT_EQ(HrSignalWorkerDone(), S_OK);
        EXPECT_EQ(WaitForSingleObject(g_shs.hDoneEvent, 0), WAIT_OBJECT_0);
    });
}

}  // namespace
