// The status reports of a service run: start, the answers to every control, and the
// stop with its slices of waiting for the worker's "done".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "own_process.h"
#include "service_entry.h"
#include "service_host_state.h"
#include "service_run.h"
#include "simhost/clock.h"
#include "simhost/faults.h"
#include "simhost/window_records.h"
#include "test_agent.h"

namespace {

using namespace std::chrono_literals;

bool FSignalled(HANDLE hEvent)
{
    // A timeout of 0 polls the event's state without blocking.
    return WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
}

// The event checks right after a send rely on the handler having run by the time send_control
// returns.
TEST(ServiceStatus, EveryControlGetsItsReports)
{
    RunInOwnProcess([] {
        ServiceRun run;
        ASSERT_TRUE(run.running());
        // A service's window stays as created, minimized; it is never shown.
        auto window = simhost::user::window_record(test_agent::startup_arguments().hwndAgent);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->show_commands.empty());
        EXPECT_EQ(window->update_calls, 0u);
        auto send = [&](DWORD dwControl) { EXPECT_EQ(run.manager().send_control(dwControl), ERROR_SUCCESS); };

        send(SERVICE_CONTROL_PAUSE);
        // A pause sets the pause event and clears the continue event; a continue does the reverse.
        EXPECT_TRUE(FSignalled(g_shs.hPauseEvent));
        EXPECT_FALSE(FSignalled(g_shs.hContinueEvent));
        send(SERVICE_CONTROL_PAUSE);
        send(SERVICE_CONTROL_INTERROGATE);
        send(SERVICE_CONTROL_CONTINUE);
        EXPECT_FALSE(FSignalled(g_shs.hPauseEvent));
        EXPECT_TRUE(FSignalled(g_shs.hContinueEvent));
        send(SERVICE_CONTROL_CONTINUE);
        send(SERVICE_CONTROL_INTERROGATE);
        // 200 lies in the range 128 to 255 that services define for themselves. It is called on
        // the handler directly, and the expected reports show it only reports the current state
        // again.
        AgentCtrlHandler(200);  // a control of the service's own range
        send(SERVICE_CONTROL_PAUSE);
        send(SERVICE_CONTROL_CONTINUE);
        send(SERVICE_CONTROL_STOP);
        ASSERT_TRUE(run.finished());

        // Each pending target counts its own check points, and they never restart: pauses give 1
        // then 2, continues give 1 then 2, and the stop gives 1 then 2.
        const std::vector<Report> expected = {
            Pending(SERVICE_START_PENDING, 1),
            Pending(SERVICE_START_PENDING, 2),
            Settled(SERVICE_RUNNING),
            Pending(SERVICE_PAUSED, 1),
            Settled(SERVICE_PAUSED),
            Settled(SERVICE_PAUSED),  // a pause while paused
            Settled(SERVICE_PAUSED),  // interrogate
            Pending(SERVICE_RUNNING, 1),
            Settled(SERVICE_RUNNING),
            Settled(SERVICE_RUNNING),  // a continue while running
            Settled(SERVICE_RUNNING),  // interrogate
            Settled(SERVICE_RUNNING),  // control 200
            Pending(SERVICE_PAUSED, 2),  // check points are never reset
            Settled(SERVICE_PAUSED),
            Pending(SERVICE_RUNNING, 2),
            Settled(SERVICE_RUNNING),
            Pending(SERVICE_STOP_PENDING, 1),  // the stop control
            Pending(SERVICE_STOP_PENDING, 2),  // the stop sequence, before it waits for "done"
            Stopped(0, 0),
        };
        EXPECT_EQ(run.reports(), expected);
        EXPECT_EQ(test_agent::calls(),
                  (std::vector<std::string>{"startup", "worker", "worker signalled", "worker ends", "shutdown"}));
    });
}

// Start-up stays blocked until release(), yet RUNNING must appear meanwhile, so RUNNING is not
// held back until HrAgentStartup returns.
TEST(ServiceStatus, RunningIsReportedBeforeStartupHasFinished)
{
    RunInOwnProcess([] {
        test_agent::configure({.fStartupBlocks = true});
        ServiceRun run;
        ASSERT_TRUE(test_agent::wait_for("startup"));
        EXPECT_TRUE(run.manager().wait_for_state(SERVICE_RUNNING));
        test_agent::release();
        ASSERT_TRUE(test_agent::wait_for("worker"));
        EXPECT_EQ(run.manager().send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
        ASSERT_TRUE(run.finished());
        EXPECT_EQ(run.reports().back(), Stopped(0, 0));
    });
}

// Because the worker signals "done" before any stop, the stop sequence reports check point 2 and
// stops at once, with no 15000 ms slices.
TEST(ServiceStatus, DoneAlreadySetGivesOneReportFromTheStopSequence)
{
    RunInOwnProcess([] {
        test_agent::configure({.worker = test_agent::Worker::SignalsAtOnce});
        ServiceRun run;
        ASSERT_TRUE(run.running("worker signalled"));
        EXPECT_EQ(run.manager().send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
        ASSERT_TRUE(run.finished());
        const std::vector<Report> expected = {
            Pending(SERVICE_START_PENDING, 1), Pending(SERVICE_START_PENDING, 2), Settled(SERVICE_RUNNING),
            Pending(SERVICE_STOP_PENDING, 1),  Pending(SERVICE_STOP_PENDING, 2),  Stopped(0, 0),
        };
        EXPECT_EQ(run.reports(), expected);
    });
}

// The queue failing (GetMessageA giving -1) stops the service through the whole stop
// sequence, and the STOPPED report says that it failed.
TEST(ServiceStatus, FailedMessageLoopStopsWithAFailureExitCode)
{
    RunInOwnProcess([] {
        // Start-up waits until RUNNING is reported, so that the stop's reports follow it.
        test_agent::configure({.fStartupBlocks = true});
        // The first GetMessageA call fails, so the loop ends without any STOP control. Here there
        // is only one STOP_PENDING report, where a STOP control gives two.
        simhost::faults::inject("GetMessageA");
        ServiceRun run;
        // This waits for RUNNING and for "startup" while start-up is still blocked, so the RUNNING
        // report comes before anything that the failed loop reports.
        ASSERT_TRUE(run.running("startup"));
        test_agent::release();
        ASSERT_TRUE(run.finished());
        const std::vector<Report> expected = {
            Pending(SERVICE_START_PENDING, 1), Pending(SERVICE_START_PENDING, 2), Settled(SERVICE_RUNNING),
            Pending(SERVICE_STOP_PENDING, 1),  Stopped(ERROR_SERVICE_LOGON_FAILED, 0),
        };
        EXPECT_EQ(run.reports(), expected);
        EXPECT_EQ(test_agent::calls(), (std::vector<std::string>{"startup", "worker", "worker signalled", "worker ends",
                                                                 "shutdown"}));
    });
}

// A worker that never signals "done": the stop sequence tells the manager every 15000 ms
// that the stop goes on, and a STOP or INTERROGATE meanwhile fits between the slices.
TEST(ServiceStatus, WaitForDoneReportsEveryFifteenSecondsWithRisingCheckPoints)
{
    RunInOwnProcess([] {
        // The manual clock moves only on advance(), so each 15000 ms slice ends exactly when the
        // test decides.
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 23, 0, 0));
        test_agent::configure({.worker = test_agent::Worker::NeverSignals});
        ServiceRun run;
        ASSERT_TRUE(run.running());
        ASSERT_EQ(run.manager().send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
        auto stopPending = [](DWORD dwCheckPoint) {
            return [dwCheckPoint](const SERVICE_STATUS& ss) {
                return ss.dwCurrentState == SERVICE_STOP_PENDING && ss.dwCheckPoint == dwCheckPoint;
            };
        };
        // Check point 2 marks the stop sequence starting its wait for "done", and its time is the
        // base for each slice's time.
        auto first = run.manager().wait_for_report(stopPending(2));
        ASSERT_TRUE(first);
        // The worker ends after the stop event, but "done" is never set, so the stop sequence
        // keeps waiting.
        ASSERT_TRUE(test_agent::wait_for("worker ends"));

        // A STOP while stopping adds a report with check point 3 at the same manual time, so the
        // first slice is still check point 4.
        EXPECT_EQ(run.manager().send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);  // check point 3
        EXPECT_EQ(run.manager().send_control(SERVICE_CONTROL_INTERROGATE), ERROR_SUCCESS);
        for (DWORD dwCheckPoint : {4u, 5u, 6u}) {
            // Advancing only once exactly one thread sits in a timed wait keeps the 15000 ms from
            // passing before the wait has started. The slices fall 15000 ms after the base for
            // check point 4, 30000 for 5 and 45000 for 6.
            ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
            simhost::clock::advance(15000ms);
            auto slice = run.manager().wait_for_report(stopPending(dwCheckPoint));
            ASSERT_TRUE(slice) << dwCheckPoint;
            EXPECT_EQ(slice->time - first->time, (dwCheckPoint - 3) * 15000ms);
        }
        ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
        // Setting "done" while the sequence is in a timed wait ends that wait, and the run goes on
        // to STOPPED with no further slice.
        EXPECT_EQ(HrSignalWorkerDone(), S_OK);
        ASSERT_TRUE(run.finished());

        const std::vector<Report> expected = {
            Pending(SERVICE_START_PENDING, 1), Pending(SERVICE_START_PENDING, 2), Settled(SERVICE_RUNNING),
            Pending(SERVICE_STOP_PENDING, 1),  Pending(SERVICE_STOP_PENDING, 2),
            Pending(SERVICE_STOP_PENDING, 3),  // STOP while stopping
            Settled(SERVICE_STOP_PENDING),     // INTERROGATE while stopping
            Pending(SERVICE_STOP_PENDING, 4),  Pending(SERVICE_STOP_PENDING, 5), Pending(SERVICE_STOP_PENDING, 6),
            Stopped(0, 0),
        };
        EXPECT_EQ(run.reports(), expected);
    });
}

// The worker sets "done" at once, but after the stop it blocks until release(), so it never ends
// by itself.
TEST(ServiceStatus, WorkerThatDoesNotEndIsLeftAfterTwoMinutes)
{
    RunInOwnProcess([] {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 23, 0, 0));
        test_agent::configure({.worker = test_agent::Worker::SignalsAndHangs});
        ServiceRun run;
        ASSERT_TRUE(run.running("worker signalled"));
        ASSERT_EQ(run.manager().send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
        // "Done" is set already, so the only timed wait is the one for the worker's end.
        ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
        // At 119999 ms the wait for the worker's end is one millisecond short of 120000, so it
        // still waits and shutdown has not been called.
        simhost::clock::advance(119999ms);
        ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
        EXPECT_EQ(test_agent::calls().back(), "worker signalled");
        // The last millisecond reaches 120000 ms, and the run gives up on the worker, calls
        // shutdown and reports STOPPED.
        simhost::clock::advance(1ms);
        ASSERT_TRUE(run.finished());
        EXPECT_EQ(test_agent::calls().back(), "shutdown");
        EXPECT_EQ(run.reports().back(), Stopped(0, 0));
        // This lets the abandoned worker return and record "worker ends".
        test_agent::release();
    });
}

TEST(ServiceStatus, NothingIsReportedAfterStopped)
{
    RunInOwnProcess([] {
        // The state is set by hand here, with no manager and no WinMain running.
        g_shs.fServiceMode = 0;
        // After STOPPED, a STOP control, an INTERROGATE and a RUNNING report all leave the
        // recorded state at STOPPED.
        ReportAgentStatus(SERVICE_STOPPED, 0, 0, 0, 0);
        AgentCtrlHandler(SERVICE_CONTROL_STOP);
        AgentCtrlHandler(SERVICE_CONTROL_INTERROGATE);
        ReportAgentStatus(SERVICE_RUNNING, 0, 0, 0, 0);
        EXPECT_EQ(g_shs.ssStatus.dwCurrentState, SERVICE_STOPPED);
    });
}

TEST(ServiceStatus, NoHandlerMeansNoReportAndNoThread)
{
    RunInOwnProcess([] {
        // Outside a dispatcher RegisterServiceCtrlHandlerA fails.
        char szName[] = "Sample";
        LPSTR rgszArgv[] = {szName, nullptr};
        // With no dispatcher, registration fails. Then start-up is never called, no stop event is
        // made and the status stays at 0.
        AgentServiceMain(1, rgszArgv);
        EXPECT_TRUE(test_agent::calls().empty());
        EXPECT_EQ(g_shs.hStopEvent, nullptr);
        EXPECT_EQ(g_shs.ssStatus.dwCurrentState, 0u);
    });
}

}  // namespace
