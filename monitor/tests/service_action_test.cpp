// The service action on a remote server, on the manual clock: dependents stopped deepest
// first and started again in reverse, services that are not running left alone, the limit
// of 16 services, time-outs, and a failed restart that starts again what it stopped.
#include <gtest/gtest.h>

#include <string>

#include "advapi/service_control_manager.h"
#include "manual_clock_runner.h"
#include "record_builder.h"
#include "service_action.h"
#include "simhost/clock.h"
#include "temp_machine.h"

namespace {

using simhost::services::ServiceDefinition;

class RemoteServiceAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0));
        auto database = simhost::machine::Database::open_machine();
        srv1_ = simhost::machine::add_computer(database, "SRV1");
        Create("Store", {}, SERVICE_RUNNING, 1000);
        Create("Gateway", {"Store"}, SERVICE_RUNNING);
        Create("Connector", {"Gateway"}, SERVICE_RUNNING);
        Create("Archive", {"Store"}, SERVICE_STOPPED);
    }
    void TearDown() override { simhost::clock::use_real(); }

    void Create(const std::string& name, std::vector<std::string> depends, DWORD state, uint32_t delay = 0)
    {
        auto database = simhost::machine::Database::open_machine();
        ServiceDefinition definition;
        definition.name = name;
        definition.depends = std::move(depends);
        definition.initial_state = state;
        definition.stop_delay_ms = delay;
        definition.start_delay_ms = delay;
        simhost::services::create_service(database, srv1_, definition);
    }
    DWORD State(const std::string& name)
    {
        auto database = simhost::machine::Database::open_machine();
        return simhost::services::open_service(database, srv1_, name).status.dwCurrentState;
    }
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
    std::string Act(const char* pszAction, const std::string& source, std::string* err = nullptr)
    {
        ConfigEntry entry{};
        lstrcpynA(entry.szAction, pszAction, sizeof(entry.szAction));
        orskel_test::RecordSpec spec;
        spec.source = source;
        orskel_test::RecordBytes record(spec);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        orskel_test::RunOnManualClock([&] { ServiceAction(&entry, record.record(), "SRV1"); },
                                      std::chrono::milliseconds(500));
        std::string errors = testing::internal::GetCapturedStderr();
        if (err != nullptr) *err = errors;
        else EXPECT_EQ(errors, "");
        return testing::internal::GetCapturedStdout();
    }

    simhost::testing::TempMachine machine_{"MONITOR"};
    simhost::machine::Computer srv1_;
};

TEST_F(RemoteServiceAction, StopTakesTheRunningDependentsFirstDeepestFirst)
{
    EXPECT_EQ(Act("stop", "Store"), "Stopping service Store and its dependents on server SRV1...\n"
                                     "Service Connector on server SRV1 was successfully stopped.\n"
                                     "Service Gateway on server SRV1 was successfully stopped.\n"
                                     "Service Store on server SRV1 was successfully stopped.\n");
    for (const char* name : {"Store", "Gateway", "Connector", "Archive"}) EXPECT_EQ(State(name), SERVICE_STOPPED);
    EXPECT_EQ(History("Store"), (std::vector<DWORD>{SERVICE_STOP_PENDING, SERVICE_STOPPED}));
    EXPECT_TRUE(History("Archive").empty());
    // A second event finds the service stopped: nothing is collected.
    EXPECT_EQ(Act("STOP", "Store"), "Stopping service Store and its dependents on server SRV1...\n");
}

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
    EXPECT_EQ(Act("restart", "Archive"), "Stopping service Archive and its dependents on server SRV1...\n"
                                          "Restarting service Archive and its dependents on server SRV1...\n");
    EXPECT_EQ(State("Archive"), SERVICE_STOPPED);
}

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

TEST_F(RemoteServiceAction, MoreThanSixteenServicesAreNotTouched)
{
    Create("Hub", {}, SERVICE_RUNNING);
    for (int i = 1; i <= 16; ++i) Create("Spoke" + std::to_string(i), {"Hub"}, SERVICE_RUNNING);
    EXPECT_EQ(Act("stop", "Hub"), "Stopping service Hub and its dependents on server SRV1...\n");
    EXPECT_EQ(State("Hub"), SERVICE_RUNNING);
    EXPECT_EQ(State("Spoke16"), SERVICE_RUNNING);
}

TEST_F(RemoteServiceAction, AStopThatDoesNotFinishTimesOutAndTheLastPollCounts)
{
    Create("Slow", {}, SERVICE_RUNNING, 60000);
    std::string err;
    EXPECT_EQ(Act("restart", "Slow", &err), "Stopping service Slow and its dependents on server SRV1...\n");
    EXPECT_TRUE(err.starts_with("Error stopping service Slow on remote server SRV1. Timed out. ")) << err;
    EXPECT_NE(err.find("\nError stopping service Slow on server SRV1. "), std::string::npos) << err;
    EXPECT_EQ(State("Slow"), SERVICE_STOP_PENDING);

    // Stopped by the hundredth status query, during the last wait.
    Create("JustInTime", {}, SERVICE_RUNNING, 49500);
    EXPECT_EQ(Act("stop", "JustInTime"), "Stopping service JustInTime and its dependents on server SRV1...\n"
                                          "Service JustInTime on server SRV1 was successfully stopped.\n");
}

TEST_F(RemoteServiceAction, ARestartWhoseStopFailsStartsAgainWhatItStopped)
{
    Create("Hub", {}, SERVICE_RUNNING);
    Create("Stuck", {"Hub"}, SERVICE_RUNNING, 60000);
    Create("Leaf", {"Stuck"}, SERVICE_RUNNING);
    std::string err;
    EXPECT_EQ(Act("restart", "Hub", &err), "Stopping service Hub and its dependents on server SRV1...\n"
                                            "Service Leaf on server SRV1 was successfully stopped.\n"
                                            "Restarting the 1 service(s) stopped on server SRV1...\n"
                                            "Service Leaf on server SRV1 was successfully restarted.\n");
    EXPECT_NE(err.find("Error stopping service Stuck on server SRV1. "), std::string::npos) << err;
    EXPECT_EQ(State("Leaf"), SERVICE_RUNNING);
    EXPECT_EQ(State("Hub"), SERVICE_RUNNING);
}

}  // namespace
