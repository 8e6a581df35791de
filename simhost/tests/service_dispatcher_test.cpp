// The service dispatcher through the in-process manager: the service main's arguments,
// controls delivered on the dispatcher's thread under the accept rules, every report in
// order, and the dispatcher's return only after STOPPED and the end of the service main.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "advapi/service_control_rules.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/service_manager.h"
#include "simhost/services.h"

namespace {

using simhost::ServiceManager;

// A service written as a program would write it, steered by the test through these.
struct TestService {
    // The controls reported with RUNNING, PAUSED, STOP_PENDING and with the handler's answers.
    // START_PENDING and STOPPED always report 0, so no control other than INTERROGATE passes
    // before RUNNING.
    DWORD acceptedWhenRunning = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    HANDLE releaseRunning = nullptr;  // when set, RUNNING waits for it
    HANDLE releaseReturn = nullptr;   // when set, the main waits for it after STOPPED
    HANDLE stopEvent = nullptr;
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    SERVICE_STATUS status{};
    std::vector<std::string> arguments;
    // Atomic because the handler writes it on the dispatcher's thread while the test thread reads
    // it, possibly while the service is still running.
    std::atomic<std::thread::id> handlerThread{};
    std::thread::id mainThread{};
};
// SetUp emplaces a fresh TestService for each test. The handler and the service main take no
// context argument, so they reach it through g_service.
std::optional<TestService> g_serviceStorage;
TestService* g_service = nullptr;

std::mutex g_reportMutex;  // the handler and the service main both report

void report(DWORD state, DWORD accepted)
{
    // Holding the lock across both the copy into status and the SetServiceStatus call keeps one
    // report whole. Without it, a report from the handler and one from the service main could
    // interleave.
    std::lock_guard guard(g_reportMutex);
    g_service->status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, state, accepted, 0, 0, 0, 0};
    SetServiceStatus(g_service->statusHandle, &g_service->status);
}

void test_handler(DWORD control)
{
    // Recorded on every control, so the test can compare it with the thread that called the
    // dispatcher.
    g_service->handlerThread = std::this_thread::get_id();
    switch (control) {
    case SERVICE_CONTROL_STOP:
        report(SERVICE_STOP_PENDING, g_service->acceptedWhenRunning);
        SetEvent(g_service->stopEvent);
        break;
    case SERVICE_CONTROL_PAUSE:
        report(SERVICE_PAUSED, g_service->acceptedWhenRunning);
        break;
    case SERVICE_CONTROL_CONTINUE:
        report(SERVICE_RUNNING, g_service->acceptedWhenRunning);
        break;
    // INTERROGATE, and any other control the manager lets through, repeats the last report. The
    // copy is taken under the lock and the lock is released before calling report, which takes the
    // same non-recursive mutex and would otherwise deadlock.
    default: {
        std::unique_lock held(g_reportMutex);
        SERVICE_STATUS current = g_service->status;
        held.unlock();
        report(current.dwCurrentState, current.dwControlsAccepted);
    }
    }
}

void test_service_main(DWORD argc, LPSTR* argv)
{
    g_service->mainThread = std::this_thread::get_id();
    // argv comes from the manager's constructor, not from the dispatcher table.
    // ServiceManager({"Tarnwick", "-x"}) gives argc 2, with argv[0] "Tarnwick".
    g_service->arguments.assign(argv, argv + argc);
    g_service->statusHandle = RegisterServiceCtrlHandlerA(argv[0], test_handler);
    report(SERVICE_START_PENDING, 0);
    // A test that sets releaseRunning holds the service in START_PENDING, where it accepts no
    // controls.
    if (g_service->releaseRunning != nullptr) WaitForSingleObject(g_service->releaseRunning, INFINITE);
    report(SERVICE_RUNNING, g_service->acceptedWhenRunning);
    // Only the STOP case of the handler sets this manual-reset event.
    WaitForSingleObject(g_service->stopEvent, INFINITE);
    report(SERVICE_STOPPED, 0);
    // Holds the service main after STOPPED has been reported, so a test can see that the
    // dispatcher has not yet returned.
    if (g_service->releaseReturn != nullptr) WaitForSingleObject(g_service->releaseReturn, INFINITE);
}

class ServiceDispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // emplace destroys the previous test's instance, so every field starts at its default.
        g_service = &g_serviceStorage.emplace();
        g_service->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        // The release events exist only in tests that create them, so null handles are skipped.
        for (HANDLE event : {g_service->stopEvent, g_service->releaseRunning, g_service->releaseReturn})
            if (event != nullptr) CloseHandle(event);
        // Removes injected faults, so that one test's SetServiceStatus fault cannot reach the next
        // test.
        simhost::faults::clear();
    }

    // Runs the dispatcher the way a service program's entry does.
    void start(ServiceManager& manager)
    {
        // The test goes on while the lambda runs, driving the service with send_control;
        // wait_until_finished waits for the lambda's end.
        manager.run([this] {
            // The name in the table does not reach the service main, as the first test shows.
            static char name[] = "Ignored";
            SERVICE_TABLE_ENTRYA table[] = {{name, test_service_main}, {nullptr, nullptr}};
            // Compared with handlerThread: controls must arrive on this thread, while the service
            // main runs on another.
            dispatcherThread_ = std::this_thread::get_id();
            dispatcherResult_ = StartServiceCtrlDispatcherA(table);
        });
    }

    std::vector<DWORD> states(const ServiceManager& manager) const
    {
        std::vector<DWORD> found;
        for (const auto& report : manager.reports()) found.push_back(report.status.dwCurrentState);
        return found;
    }

    std::thread::id dispatcherThread_;
    // -1 is neither TRUE nor FALSE, so a dispatcher that never returned cannot pass for one that
    // failed.
    std::atomic<BOOL> dispatcherResult_{-1};
};

TEST_F(ServiceDispatcher, RunsTheServiceAndDeliversControlsOnItsOwnThread)
{
    ServiceManager manager({"Tarnwick", "-x"});
    start(manager);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_RUNNING));
    EXPECT_EQ(g_service->arguments, (std::vector<std::string>{"Tarnwick", "-x"}));

    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_PAUSE), ERROR_SUCCESS);
    // In PAUSED the handler repeats PAUSED, which is why PAUSED appears twice in the expected
    // states.
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_INTERROGATE), ERROR_SUCCESS);
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_CONTINUE), ERROR_SUCCESS);
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    ASSERT_TRUE(manager.wait_until_finished());
    EXPECT_EQ(dispatcherResult_, TRUE);
    EXPECT_EQ(states(manager), (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_PAUSED,
                                                   SERVICE_PAUSED, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                                                   SERVICE_STOPPED}));
    EXPECT_EQ(g_service->handlerThread.load(), dispatcherThread_);
    EXPECT_NE(g_service->mainThread, dispatcherThread_);
    // Once the dispatcher has finished, the manager answers even INTERROGATE with
    // ERROR_SERVICE_NOT_ACTIVE.
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_INTERROGATE), ERROR_SERVICE_NOT_ACTIVE);
}

TEST_F(ServiceDispatcher, ControlsFollowTheLastReport)
{
    g_service->acceptedWhenRunning = SERVICE_ACCEPT_STOP;
    g_service->releaseRunning = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ServiceManager manager({"Svc"});
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_INTERROGATE), ERROR_SERVICE_NOT_ACTIVE);  // not joined yet
    start(manager);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_START_PENDING));
    // START_PENDING was reported with 0 accepted, so STOP and PAUSE are refused while INTERROGATE
    // still passes and adds a second START_PENDING.
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_STOP), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_PAUSE), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_INTERROGATE), ERROR_SUCCESS);
    SetEvent(g_service->releaseRunning);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_RUNNING));
    // acceptedWhenRunning is only SERVICE_ACCEPT_STOP here, so PAUSE and CONTINUE are refused even
    // in RUNNING.
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_PAUSE), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_CONTINUE), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    // The manager answers a control value it does not know with ERROR_INVALID_SERVICE_CONTROL, not
    // with a refusal by the accept mask.
    EXPECT_EQ(manager.send_control(200), ERROR_INVALID_SERVICE_CONTROL);
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    ASSERT_TRUE(manager.wait_until_finished());
    // Refused controls reach no handler: the only reports are the service's own and the
    // answers to INTERROGATE and STOP.
    EXPECT_EQ(states(manager), (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_START_PENDING, SERVICE_RUNNING,
                                                   SERVICE_STOP_PENDING, SERVICE_STOPPED}));
}

TEST(ServiceControlRules, AcceptOnlyWhatTheLastReportNames)
{
    constexpr DWORD kAll = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    struct Case {
        DWORD state, accepted, control, expected;
    };
    // In STOP_PENDING a mask that names STOP still admits STOP. STOPPED refuses even INTERROGATE,
    // and a control of 0 is invalid whatever the mask.
    const Case cases[] = {
        {SERVICE_RUNNING, kAll, SERVICE_CONTROL_STOP, ERROR_SUCCESS},
        {SERVICE_RUNNING, SERVICE_ACCEPT_PAUSE_CONTINUE, SERVICE_CONTROL_STOP, ERROR_SERVICE_CANNOT_ACCEPT_CTRL},
        {SERVICE_RUNNING, SERVICE_ACCEPT_STOP, SERVICE_CONTROL_CONTINUE, ERROR_SERVICE_CANNOT_ACCEPT_CTRL},
        {SERVICE_STOP_PENDING, kAll, SERVICE_CONTROL_STOP, ERROR_SUCCESS},
        {SERVICE_START_PENDING, 0, SERVICE_CONTROL_INTERROGATE, ERROR_SUCCESS},
        {SERVICE_STOPPED, kAll, SERVICE_CONTROL_INTERROGATE, ERROR_SERVICE_NOT_ACTIVE},
        {SERVICE_PAUSED, kAll, 0, ERROR_INVALID_SERVICE_CONTROL},
    };
    for (const auto& c : cases) {
        // control_refusal judges only from the last status, so each case fills in just the state
        // and the accepted mask.
        SERVICE_STATUS last{SERVICE_WIN32_OWN_PROCESS, c.state, c.accepted, 0, 0, 0, 0};
        EXPECT_EQ(simhost::services::control_refusal(last, c.control), c.expected)
            << "state " << c.state << " accepted " << c.accepted << " control " << c.control;
    }
}

TEST_F(ServiceDispatcher, ReturnsOnlyOnceTheServiceMainHasReturned)
{
    g_service->releaseReturn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ServiceManager manager({"Svc"});
    start(manager);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_RUNNING));
    ASSERT_EQ(manager.send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_STOPPED));
    // The service main is blocked on releaseReturn after STOPPED, so a 50 ms wait must run out
    // with the dispatcher still inside.
    EXPECT_FALSE(manager.wait_until_finished(std::chrono::milliseconds(50)));
    SetEvent(g_service->releaseReturn);
    EXPECT_TRUE(manager.wait_until_finished());
    EXPECT_EQ(dispatcherResult_, TRUE);
}

TEST_F(ServiceDispatcher, AnInjectedFaultFailsTheReportAndKeepsItFromTheManager)
{
    ServiceManager manager({"Svc"});
    start(manager);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_RUNNING));
    // The fault takes only the next report: the later STOP_PENDING and STOPPED in the expected
    // states still reach the manager.
    simhost::faults::inject("SetServiceStatus", {ERROR_INVALID_PARAMETER, std::nullopt});
    SERVICE_STATUS paused{SERVICE_WIN32_OWN_PROCESS, SERVICE_PAUSED, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SetServiceStatus(g_service->statusHandle, &paused));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The failed report did not count: the last one still accepts STOP.
    EXPECT_EQ(manager.send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    ASSERT_TRUE(manager.wait_until_finished());
    EXPECT_EQ(states(manager),
              (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING, SERVICE_STOPPED}));
}

TEST(ServiceDispatcherWithoutManager, FailsAsOnAProcessStartedByHand)
{
    // With no channel variable the dispatcher has no manager to join. The first call therefore
    // fails with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, while a table with no entries fails with
    // ERROR_INVALID_PARAMETER.
    unsetenv("SIMHOST_SERVICE_CHANNEL");
    char name[] = "Svc";
    SERVICE_TABLE_ENTRYA table[] = {{name, test_service_main}, {nullptr, nullptr}};
    EXPECT_FALSE(StartServiceCtrlDispatcherA(table));
    EXPECT_EQ(GetLastError(), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);

    SERVICE_TABLE_ENTRYA empty[] = {{nullptr, nullptr}};
    EXPECT_FALSE(StartServiceCtrlDispatcherA(empty));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(RegisterServiceCtrlHandlerA("Svc", test_handler), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, SERVICE_RUNNING, 0, 0, 0, 0, 0};
    // No handle was ever issued in this process, so even a well-formed status is refused.
    EXPECT_FALSE(SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(1), &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ServiceDispatcher, AStatusHandleOfAnEarlierRunOrAnUnknownStateIsRefused)
{
    ServiceManager manager({"Svc"});
    start(manager);
    ASSERT_TRUE(manager.wait_for_state(SERVICE_RUNNING));
    // The manager refuses this state value, and also a null status, with ERROR_INVALID_PARAMETER,
    // without ending the run.
    SERVICE_STATUS unknown{SERVICE_WIN32_OWN_PROCESS, 8, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SetServiceStatus(g_service->statusHandle, &unknown));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetServiceStatus(g_service->statusHandle, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Kept past the end of the run: once the dispatcher has finished, the same handle is refused
    // with ERROR_INVALID_HANDLE.
    SERVICE_STATUS_HANDLE earlier = g_service->statusHandle;
    ASSERT_EQ(manager.send_control(SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    ASSERT_TRUE(manager.wait_until_finished());
    SERVICE_STATUS running{SERVICE_WIN32_OWN_PROCESS, SERVICE_RUNNING, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SetServiceStatus(earlier, &running));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
