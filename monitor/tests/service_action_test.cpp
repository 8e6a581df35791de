// The service action on a remote server, on the manual clock: dependents stopped deepest
// first and started again in reverse, services that are not running left alone, the limit
// of 16 services and of the walk's depth, time-outs and their texts, a failed restart that
// starts again what it stopped as far as the manager lets it, and a server name too long
// for the machine name.
#include <gtest/gtest.h>

#include <string>

#include "advapi/service_control_manager.h"
#include "advapi/service_records.h"
#include "manual_clock_runner.h"
#include "print_error.h"
#include "record_builder.h"
#include "service_action.h"
#include "simhost/clock.h"
#include "simhost/faults.h"
#include "temp_machine.h"

namespace {

using simhost::services::ServiceDefinition;

// Every test starts from SRV1 holding four services: Gateway depends on Store, Connector on
// Gateway, and Archive on Store but stopped, so the dependency walk must pass it by. Only Store
// takes time, 1000 ms, to stop or start.
class RemoteServiceAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // From here on the clock stands still, and only the runner in Act moves it, so the
        // action's waits and time-outs take no real time and give the same result on every run.
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0));
        // The MONITOR machine exists already, because machine_ is built before SetUp runs; SRV1 is
        // added to it as a second computer.
        auto database = simhost::machine::Database::open_machine();
        srv1_ = simhost::machine::add_computer(database, "SRV1");
        Create("Store", {}, SERVICE_RUNNING, 1000);
        Create("Gateway", {"Store"}, SERVICE_RUNNING);
        Create("Connector", {"Gateway"}, SERVICE_RUNNING);
        // Archive is not running, so no stop or restart should touch it, and its status history
        // must stay empty.
        Create("Archive", {"Store"}, SERVICE_STOPPED);
    }
    void TearDown() override
    {
        // Faults and the manual clock belong to the whole process, so both are reset before the
        // next test runs.
        simhost::faults::clear();
        simhost::clock::use_real();
    }

    // One delay is used for both stopping and starting; a test that needs them to differ changes
    // one field afterwards, as SlowStart does.
    static ServiceDefinition Definition(const std::string& name, std::vector<std::string> depends, DWORD state,
                                        uint32_t delay)
    {
        ServiceDefinition definition;
        definition.name = name;
        definition.depends = std::move(depends);
        definition.initial_state = state;
        definition.stop_delay_ms = delay;
        definition.start_delay_ms = delay;
        return definition;
    }
    void Create(const std::string& name, std::vector<std::string> depends, DWORD state, uint32_t delay = 0)
    {
        Create(Definition(name, std::move(depends), state, delay));
    }
    void Create(const ServiceDefinition& definition)
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::services::create_service(database, srv1_, definition);
    }
    // The database is opened again on each call, so the state read is the one the action left, not
    // one held from before.
    DWORD State(const std::string& name)
    {
        auto database = simhost::machine::Database::open_machine();
        return simhost::services::open_service(database, srv1_, name).status.dwCurrentState;
    }
    // The states come in the order the service reported them; a service nobody touched gives an
    // empty list.
    std::vector<DWORD> History(const std::string& name)
    {
        auto database = simhost::machine::Database::open_machine();
        auto service = simhost::services::open_service(database, srv1_, name);
        std::vector<DWORD> states;
        for (const auto& report : simhost::services::status_history(database, service.id))
            states.push_back(report.status.dwCurrentState);
        return states;
    }

    // Runs the action for an event of `source` on a thread of its own, letting the clock pass
    // each poll's wait; gives what it printed to standard output, and to standard error.
    std::string Act(const char* pszAction, const std::string& source, std::string* err = nullptr,
                    const char* pszServer = "SRV1")
    {
        // The entry starts zeroed, and lstrcpynA cuts the action to the field and ends it with
        // NUL, so only szAction differs from the default.
        ConfigEntry entry{};
        lstrcpynA(entry.szAction, pszAction, sizeof(entry.szAction));
        orskel_test::RecordSpec spec;
        spec.source = source;
        orskel_test::RecordBytes record(spec);
        // Both streams are captured before the action starts, so whatever its thread prints, even
        // on failure, ends up in the two strings.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Each timed wait the action begins is passed by moving the clock 500 ms.
        orskel_test::RunOnManualClock([&] { ServiceAction(&entry, record.record(), pszServer); },
                                      std::chrono::milliseconds(500));
        std::string errors = testing::internal::GetCapturedStderr();
        // If the caller asks for no error text, any output on standard error fails the test.
        if (err != nullptr) *err = errors;
        else EXPECT_EQ(errors, "");
        return testing::internal::GetCapturedStdout();
    }

    // This is the local machine named MONITOR; the action reaches SRV1 as a remote server.
    simhost::testing::TempMachine machine_{"MONITOR"};
    simhost::machine::Computer srv1_;
};

// The chain is Store, then Gateway, then Connector, so Connector, two levels down, stops first and
// Store stops last. Archive is not running and is left alone.
TEST_F(RemoteServiceAction, StopTakesTheRunningDependentsFirstDeepestFirst)
{
    // The same action spelled "stop" and "STOP" both run, so the action name is matched without
    // regard to case.
    EXPECT_EQ(Act("stop", "Store"), "Stopping service Store and its dependents on server SRV1...\n"
                                     "Service Connector on server SRV1 was successfully stopped.\n"
                                     "Service Gateway on server SRV1 was successfully stopped.\n"
                                     "Service Store on server SRV1 was successfully stopped.\n");
    for (const char* name : {"Store", "Gateway", "Connector", "Archive"}) EXPECT_EQ(State(name), SERVICE_STOPPED);
    // Store's 1000 ms delay is why a stop-pending report comes before the stopped one.
    EXPECT_EQ(History("Store"), (std::vector<DWORD>{SERVICE_STOP_PENDING, SERVICE_STOPPED}));
    EXPECT_TRUE(History("Archive").empty());
    // A second event finds the service stopped: nothing is collected.
    EXPECT_EQ(Act("STOP", "Store"), "Stopping service Store and its dependents on server SRV1...\n");
}

// After stopping as stop does, restart starts the services again in the opposite order: Store
// first, Connector last.
TEST_F(RemoteServiceAction, RestartStartsThemAgainInReverseOrder)
{
    EXPECT_EQ(Act("Restart", "Store"), "Stopping service Store and its dependents on server SRV1...\n"
                                        "Service Connector on server SRV1 was successfully stopped.\n"
                                        "Service Gateway on server SRV1 was successfully stopped.\n"
                                        "Service Store on server SRV1 was successfully stopped.\n"
                                        "Restarting service Store and its dependents on server SRV1...\n"
                                        "Service Store on server SRV1 was successfully restarted.\n"
                                        "Service Gateway on server SRV1 was successfully restarted.\n"
                                        "Service Connector on server SRV1 was successfully restarted.\n");
    EXPECT_EQ(History("Store"),
              (std::vector<DWORD>{SERVICE_STOP_PENDING, SERVICE_STOPPED, SERVICE_START_PENDING, SERVICE_RUNNING}));
    EXPECT_EQ(State("Archive"), SERVICE_STOPPED);
    // Archive was never running, so restart stops nothing and therefore starts nothing again. Only
    // the two headers print, and Archive stays stopped.
    EXPECT_EQ(Act("restart", "Archive"), "Stopping service Archive and its dependents on server SRV1...\n"
                                          "Restarting service Archive and its dependents on server SRV1...\n");
    EXPECT_EQ(State("Archive"), SERVICE_STOPPED);
}

// SRV1 is unreachable, so an action that opened its manager would fail. "bounce" and the empty
// action print nothing at all. "stop" fails on opening, before its header is printed.
TEST_F(RemoteServiceAction, OtherActionsContactNoServer)
{
    auto database = simhost::machine::Database::open_machine();
    simhost::machine::set_computer_reachable(database, "SRV1", false);
    EXPECT_EQ(Act("bounce", "Store"), "");
    EXPECT_EQ(Act("", "Store"), "");
    std::string err;
    EXPECT_EQ(Act("stop", "Store", &err), "");
    EXPECT_EQ(err, "Error opening service control manager on remote server SRV1. The RPC server is unavailable.\r\n");
}

// Hub and its 16 dependents make 17 services, one over the limit of 16. Nothing is stopped and no
// error is printed, since Act checks that standard error stays empty.
TEST_F(RemoteServiceAction, MoreThanSixteenServicesAreNotTouched)
{
    Create("Hub", {}, SERVICE_RUNNING);
    for (int i = 1; i <= 16; ++i) Create("Spoke" + std::to_string(i), {"Hub"}, SERVICE_RUNNING);
    EXPECT_EQ(Act("stop", "Hub"), "Stopping service Hub and its dependents on server SRV1...\n");
    EXPECT_EQ(State("Hub"), SERVICE_RUNNING);
    EXPECT_EQ(State("Spoke16"), SERVICE_RUNNING);
}

// Slow needs 60000 ms, longer than the polls last, so its stop times out. Two error lines follow:
// the remote stop's "Timed out." and the loop's own report. No restart is tried, and the service
// is left stop-pending.
TEST_F(RemoteServiceAction, AStopOrStartThatDoesNotFinishTimesOutAndTheLastPollCounts)
{
    const std::string timedOut = "The service did not respond to the start or control request in a timely fashion.\r\n";
    Create("Slow", {}, SERVICE_RUNNING, 60000);
    std::string err;
    EXPECT_EQ(Act("restart", "Slow", &err), "Stopping service Slow and its dependents on server SRV1...\n");
    EXPECT_EQ(err, "Error stopping service Slow on remote server SRV1. Timed out. " + timedOut +
                       "Error stopping service Slow on server SRV1. " + timedOut);
    EXPECT_EQ(State("Slow"), SERVICE_STOP_PENDING);

    // SlowStart stops at once but needs 60000 ms to start, so this time the start half times out,
    // after the stop succeeded.
    auto slowStart = Definition("SlowStart", {}, SERVICE_RUNNING, 0);
    slowStart.start_delay_ms = 60000;
    Create(slowStart);
    EXPECT_EQ(Act("restart", "SlowStart", &err), "Stopping service SlowStart and its dependents on server SRV1...\n"
                                                   "Service SlowStart on server SRV1 was successfully stopped.\n"
                                                   "Restarting service SlowStart and its dependents on server SRV1...\n");
    EXPECT_EQ(err, "Error starting service SlowStart on remote server SRV1. Timed out. " + timedOut +
                       "Error restarting service SlowStart on server SRV1. " + timedOut);

    // Stopped by the hundredth status query, during the last wait.
    Create("JustInTime", {}, SERVICE_RUNNING, 49500);
    // Each of the hundred waits moves the clock 500 ms, so the last one reaches 50000 ms, just
    // past JustInTime's 49500 ms. Slow's 60000 ms is never reached.
    EXPECT_EQ(Act("stop", "JustInTime"), "Stopping service JustInTime and its dependents on server SRV1...\n"
                                          "Service JustInTime on server SRV1 was successfully stopped.\n");
}

// Tip, Tail and Leaf stop, but Stuck times out, so Hub is never stopped and stays running. The
// three services that did stop are started again, and only Leaf fails.
TEST_F(RemoteServiceAction, ARestartWhoseStopFailsStartsAgainWhatItStoppedAsTheManagerAllows)
{
    Create("Hub", {}, SERVICE_RUNNING);
    Create("Stuck", {"Hub"}, SERVICE_RUNNING, 60000);
    Create("Leaf", {"Stuck"}, SERVICE_RUNNING);
    Create("Tail", {"Hub"}, SERVICE_RUNNING);
    Create("Tip", {"Tail"}, SERVICE_RUNNING);
    std::string err;
    EXPECT_EQ(Act("restart", "Hub", &err), "Stopping service Hub and its dependents on server SRV1...\n"
                                            "Service Tip on server SRV1 was successfully stopped.\n"
                                            "Service Tail on server SRV1 was successfully stopped.\n"
                                            "Service Leaf on server SRV1 was successfully stopped.\n"
                                            "Restarting the 3 service(s) stopped on server SRV1...\n"
                                            "Service Tail on server SRV1 was successfully restarted.\n"
                                            "Service Tip on server SRV1 was successfully restarted.\n");
    // Leaf cannot run while Stuck, which it depends on, is still stopping.
    const std::string dependencyFailed = "The dependency service or group failed to start.\r\n";
    // Stuck's time-out lines come first on standard error, so only the end of the text is
    // compared.
    EXPECT_TRUE(err.ends_with("Error starting service Leaf on remote server SRV1. " + dependencyFailed +
                              "Error restarting service Leaf on server SRV1. " + dependencyFailed))
        << err;
    EXPECT_EQ(State("Stuck"), SERVICE_STOP_PENDING);
    EXPECT_EQ(State("Leaf"), SERVICE_STOPPED);
    EXPECT_EQ(State("Tip"), SERVICE_RUNNING);
    EXPECT_EQ(State("Hub"), SERVICE_RUNNING);
}

// StopRemoteService is called directly on the stopped Archive. It returns false, and the error it
// leaves behind is what PrintError then shows.
TEST_F(RemoteServiceAction, AServiceNoLongerRunningWhenItsTurnToStopComesSaysSo)
{
    // The manager is opened with the server name in UNC form, and the handle must be closed at the
    // end.
    SC_HANDLE hManager = OpenSCManagerA("\\\\SRV1", nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(hManager, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StopRemoteService(hManager, "SRV1", "Archive"));
    // The stop loop's own report follows.
    PrintError("stopping service Archive on server SRV1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error stopping service Archive on server SRV1. The service has not been started.\r\n");
    CloseServiceHandle(hManager);
}

// The loop is written straight into the records with insert_service, so the walk meets a cycle it
// has to stop on its own.
TEST_F(RemoteServiceAction, ServicesThatDependOnEachOtherAreWalkedNoDeeperThanTheListHoldsNames)
{
    // A loop the manager refuses to create can still be in the records, from before it did.
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::services::insert_service(database, srv1_, Definition("Ping", {"Pong"}, SERVICE_RUNNING, 0));
        simhost::services::insert_service(database, srv1_, Definition("Pong", {"Ping"}, SERVICE_RUNNING, 0));
    }
    // The walk opens one service at each level: the sixteenth level is the last.
    simhost::faults::inject("OpenServiceA", {ERROR_SERVICE_DOES_NOT_EXIST, std::nullopt}, 16);
    EXPECT_EQ(Act("stop", "Ping"), "Stopping service Ping and its dependents on server SRV1...\n");
    // The fault is still there to take, so it never fired. The walk ended before it reached the
    // OpenServiceA call the fault was armed for.
    EXPECT_TRUE(simhost::faults::take("OpenServiceA").has_value());
    // The walk was cut off, so nothing is stopped and no error is printed; both services keep
    // running.
    EXPECT_EQ(State("Ping"), SERVICE_RUNNING);
    EXPECT_EQ(State("Pong"), SERVICE_RUNNING);
}

// A 61-character name is accepted and a 62-character one is refused when the manager is opened,
// before any header is printed.
TEST_F(RemoteServiceAction, AServerNameTooLongForTheMachineNameIsRefused)
{
    const std::string fits(61, 'S');
    const std::string tooLong(62, 'S');
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::add_computer(database, fits);
        simhost::machine::add_computer(database, tooLong);
    }
    std::string err;
    // No Store exists on this computer, yet the action prints only its header and leaves standard
    // error empty.
    EXPECT_EQ(Act("stop", "Store", &err, fits.c_str()),
              "Stopping service Store and its dependents on server " + fits + "...\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(Act("stop", "Store", &err, tooLong.c_str()), "");
    EXPECT_EQ(err, "Error opening service control manager on remote server " + tooLong +
                       ". The filename, directory name, or volume label syntax is incorrect.\r\n");
}

}  // namespace
