// Controlling the services of a remote computer: opening the manager, the order of active
// dependents, a stop refused while a dependent runs, the transition delays on the clock
// and the history of every transition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advapi/service_control_manager.h"
#include "simhost/clock.h"
#include "simhost/service_control.h"
#include "temp_machine.h"

namespace {

using simhost::services::ServiceDefinition;

class RemoteServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0));
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = simhost::machine::add_computer(database, "SRV1");
        auto create = [&](std::string name, std::vector<std::string> depends, DWORD state) {
            ServiceDefinition definition;
            definition.name = std::move(name);
            definition.depends = std::move(depends);
            definition.initial_state = state;
            definition.stop_delay_ms = definition.name == "Store" ? 1000 : 0;
            definition.start_delay_ms = definition.name == "Store" ? 2000 : 0;
            simhost::services::create_service(database, srv1, definition);
        };
        create("Store", {}, SERVICE_RUNNING);
        create("Gateway", {"STORE"}, SERVICE_RUNNING);
        create("Connector", {"Gateway"}, SERVICE_RUNNING);
        create("Archive", {"Store"}, SERVICE_STOPPED);
        manager_ = OpenSCManagerA("\\\\SRV1", nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override
    {
        CloseServiceHandle(manager_);
        simhost::clock::use_real();
    }

    SC_HANDLE open(const char* name, DWORD access = SERVICE_ALL_ACCESS)
    {
        SC_HANDLE service = OpenServiceA(manager_, name, access);
        EXPECT_NE(service, nullptr) << name;
        return service;
    }
    DWORD state(const char* name)
    {
        SC_HANDLE service = open(name, SERVICE_QUERY_STATUS);
        SERVICE_STATUS status{};
        EXPECT_TRUE(QueryServiceStatus(service, &status));
        CloseServiceHandle(service);
        return status.dwCurrentState;
    }
    std::vector<std::string> dependents(const char* name, DWORD which)
    {
        SC_HANDLE service = open(name, SERVICE_ENUMERATE_DEPENDENTS);
        std::vector<BYTE> buffer(4096);
        DWORD needed = 0, count = 0;
        EXPECT_TRUE(EnumDependentServicesA(service, which, reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data()),
                                           4096, &needed, &count));
        CloseServiceHandle(service);
        std::vector<std::string> names;
        auto* entries = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
        for (DWORD i = 0; i < count; ++i) names.emplace_back(entries[i].lpServiceName);
        return names;
    }

    simhost::testing::TempMachine machine_{"MAILHOST"};
    SC_HANDLE manager_ = nullptr;
};

TEST_F(RemoteServices, TheManagerOfAnUnknownOrUnreachableComputerIsUnavailable)
{
    EXPECT_EQ(OpenSCManagerA("\\\\NOSUCH", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(OpenSCManagerA("SRV1", "OtherDatabase", SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
    EXPECT_EQ(OpenServiceA(manager_, "NoSuchService", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

    SC_HANDLE service = open("store");
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::set_computer_reachable(database, "SRV1", false);
    }
    SERVICE_STATUS status{};
    EXPECT_FALSE(QueryServiceStatus(service, &status));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(OpenSCManagerA("SRV1", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_TRUE(CloseServiceHandle(service));
    EXPECT_FALSE(CloseServiceHandle(service));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(RemoteServices, DependentsComeDeepestFirstAndOnlyActiveOnesWhenAsked)
{
    EXPECT_EQ(dependents("Store", SERVICE_ACTIVE), (std::vector<std::string>{"Connector", "Gateway"}));
    EXPECT_EQ(dependents("Store", SERVICE_STATE_ALL), (std::vector<std::string>{"Archive", "Connector", "Gateway"}));
    EXPECT_EQ(dependents("Gateway", SERVICE_ACTIVE), (std::vector<std::string>{"Connector"}));
    EXPECT_TRUE(dependents("Connector", SERVICE_ACTIVE).empty());

    SC_HANDLE store = open("Store");
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0, count = 7;
    auto* entries = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
    EXPECT_FALSE(EnumDependentServicesA(store, SERVICE_ACTIVE, entries, 40, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(EnumDependentServicesA(store, SERVICE_ACTIVE, entries, needed, &needed, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(entries[0].ServiceStatus.dwCurrentState, SERVICE_RUNNING);
    CloseServiceHandle(store);
}

TEST_F(RemoteServices, AStopWaitsForTheDependentsAndTakesItsDelay)
{
    SC_HANDLE store = open("Store");
    SERVICE_STATUS status{};
    EXPECT_FALSE(ControlService(store, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_DEPENDENT_SERVICES_RUNNING);

    for (const char* name : {"Connector", "Gateway"}) {
        SC_HANDLE dependent = open(name);
        EXPECT_TRUE(ControlService(dependent, SERVICE_CONTROL_STOP, &status)) << name;
        EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED) << name;  // no delay
        CloseServiceHandle(dependent);
    }
    EXPECT_TRUE(ControlService(store, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(status.dwWaitHint, 1000u);
    simhost::clock::advance(std::chrono::milliseconds(999));
    EXPECT_EQ(state("Store"), SERVICE_STOP_PENDING);
    simhost::clock::advance(std::chrono::milliseconds(1));
    EXPECT_EQ(state("Store"), SERVICE_STOPPED);
    EXPECT_FALSE(ControlService(store, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

    EXPECT_TRUE(StartServiceA(store, 0, nullptr));
    EXPECT_EQ(state("Store"), SERVICE_START_PENDING);
    EXPECT_FALSE(StartServiceA(store, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
    simhost::clock::advance(std::chrono::seconds(2));
    EXPECT_EQ(state("Store"), SERVICE_RUNNING);
    CloseServiceHandle(store);

    auto database = simhost::machine::Database::open_machine();
    auto srv1 = *simhost::machine::find_computer(database, "SRV1");
    auto service = simhost::services::open_service(database, srv1, "Store");
    std::vector<DWORD> states;
    for (const auto& report : simhost::services::status_history(database, service.id))
        states.push_back(report.status.dwCurrentState);
    EXPECT_EQ(states, (std::vector<DWORD>{SERVICE_STOP_PENDING, SERVICE_STOPPED, SERVICE_START_PENDING, SERVICE_RUNNING}));
}

TEST_F(RemoteServices, EachCallNeedsItsAccessRight)
{
    SC_HANDLE queryOnly = open("Connector", SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    EXPECT_FALSE(ControlService(queryOnly, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(StartServiceA(queryOnly, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumDependentServicesA(queryOnly, SERVICE_ACTIVE, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(state("Connector"), SERVICE_RUNNING);
    CloseServiceHandle(queryOnly);
    // A manager handle is no service handle.
    EXPECT_FALSE(QueryServiceStatus(manager_, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
