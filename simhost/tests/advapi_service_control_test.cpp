// Controlling the services of a remote computer: opening the manager, the order of active
// dependents, a stop refused while a dependent runs, a start that starts what the service
// depends on first or fails with the dependency errors, dependency loops refused, the
// transition delays on the clock and the history of every transition.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "advapi/service_control_manager.h"
#include "simhost/clock.h"
#include "simhost/service_control.h"
#include "temp_machine.h"

namespace {

using simhost::services::ServiceDefinition;

// Each test runs against computer SRV1 with four services: Store; Gateway and Archive, each
// depending on Store; and Connector, depending on Gateway. Archive starts out stopped, the others
// running. SetUp opens manager_ on SRV1 and TearDown closes it.
class RemoteServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock stands still at this time, so a delay passes only when a test calls
        // advance or start_on_the_clock moves it on.
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0));
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = simhost::machine::add_computer(database, "SRV1");
        auto create = [&](std::string name, std::vector<std::string> depends, DWORD state) {
            ServiceDefinition definition;
            definition.name = std::move(name);
            definition.depends = std::move(depends);
            definition.initial_state = state;
            // Store takes 1000 ms to stop and 2000 ms to start; every other service changes state
            // at once, so every wait in these tests is Store's.
            definition.stop_delay_ms = definition.name == "Store" ? 1000 : 0;
            definition.start_delay_ms = definition.name == "Store" ? 2000 : 0;
            simhost::services::create_service(database, srv1, definition);
        };
        create("Store", {}, SERVICE_RUNNING);
        // "STORE" is written in capitals: dependency names are matched regardless of case, which
        // is why Gateway is listed among Store's dependents.
        create("Gateway", {"STORE"}, SERVICE_RUNNING);
        create("Connector", {"Gateway"}, SERVICE_RUNNING);
        create("Archive", {"Store"}, SERVICE_STOPPED);
        // An ASSERT failure here ends SetUp, and gtest then skips the test body.
        manager_ = OpenSCManagerA("\\\\SRV1", nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override
    {
        CloseServiceHandle(manager_);
        // Back to the real clock, so tests run after these in the process do not find time
        // stopped.
        simhost::clock::use_real();
    }

    SC_HANDLE open(const char* name, DWORD access = SERVICE_ALL_ACCESS)
    {
        // A null handle is recorded as a failure naming the service and is still returned to the
        // caller.
        SC_HANDLE service = OpenServiceA(manager_, name, access);
        EXPECT_NE(service, nullptr) << name;
        return service;
    }
    DWORD state(const char* name)
    {
        // SERVICE_QUERY_STATUS alone is enough to read the state.
        SC_HANDLE service = open(name, SERVICE_QUERY_STATUS);
        SERVICE_STATUS status{};
        EXPECT_TRUE(QueryServiceStatus(service, &status));
        CloseServiceHandle(service);
        return status.dwCurrentState;
    }
    std::vector<std::string> dependents(const char* name, DWORD which)
    {
        SC_HANDLE service = open(name, SERVICE_ENUMERATE_DEPENDENTS);
        // One fixed 4096-byte buffer holds the fixture's few dependents; the entries' names are
        // copied into std::string while the buffer is still alive.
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

    // Each service's reports: its name and state, in the order they were made.
    std::vector<std::pair<std::string, DWORD>> reports(const std::vector<std::string>& names)
    {
        // Each call reopens the database and reads every named service's status history.
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        std::vector<std::tuple<simhost::clock::TimePoint, std::string, DWORD>> timed;
        for (const auto& name : names) {
            auto service = simhost::services::open_service(database, srv1, name);
            for (const auto& report : simhost::services::status_history(database, service.id))
                timed.emplace_back(report.time, name, report.status.dwCurrentState);
        }
        // stable_sort orders by report time only, so reports made at the same instant keep the
        // order of names given, then of each history: on the manual clock Store's RUNNING and
        // Gateway's START_PENDING share one instant, so callers list names in the order they
        // expect ties to fall.
        std::ranges::stable_sort(timed, {}, [](const auto& entry) { return std::get<0>(entry); });
        std::vector<std::pair<std::string, DWORD>> ordered;
        for (const auto& [time, name, state] : timed) ordered.emplace_back(name, state);
        return ordered;
    }
    // Starts the service on a thread of its own, moving the clock on while the start waits.
    BOOL start_on_the_clock(SC_HANDLE service, DWORD* error)
    {
        std::atomic<bool> done = false;
        BOOL started = FALSE;
        std::thread starter([&] {
            // StartServiceA blocks while a dependency's start delay runs on the manual clock, so
            // it runs on its own thread while this one moves time on.
            started = StartServiceA(service, 0, nullptr);
            *error = GetLastError();
            done = true;
        });
        while (!done) {
            // Time moves 100 ms only while some thread waits on a timer, otherwise the loop sleeps
            // briefly; Store's 2000 ms start thus takes 20 steps, and a start that waits on
            // nothing never moves the clock.
            if (simhost::clock::timed_waiters() > 0) simhost::clock::advance(std::chrono::milliseconds(100));
            else std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        starter.join();
        return started;
    }
    simhost::services::ServiceError create_refusal(ServiceDefinition definition)
    {
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        try {
            simhost::services::create_service(database, srv1, definition);
        } catch (const simhost::services::ServiceError& error) {
            // A refused creation must leave no service behind under the definition's name.
            EXPECT_FALSE(simhost::services::find_service(database, srv1, definition.name).has_value());
            return error;
        }
        ADD_FAILURE() << definition.name << " was created";
        // Reached only when creation succeeded; code 0 matches none of the expected errors, so the
        // caller's checks fail as well.
        return {0, ""};
    }

    // Built with the fixture, before SetUp runs, so the database SetUp opens is this machine's.
    simhost::testing::TempMachine machine_{"MAILHOST"};
    SC_HANDLE manager_ = nullptr;
};

TEST_F(RemoteServices, TheManagerOfAnUnknownOrUnreachableComputerIsUnavailable)
{
    EXPECT_EQ(OpenSCManagerA("\\\\NOSUCH", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    // A database name other than null is refused even for a computer that exists.
    EXPECT_EQ(OpenSCManagerA("SRV1", "OtherDatabase", SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
    EXPECT_EQ(OpenServiceA(manager_, "NoSuchService", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

    // "store" opens Store: service names match regardless of case.
    SC_HANDLE service = open("store");
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::set_computer_reachable(database, "SRV1", false);
    }
    SERVICE_STATUS status{};
    // A handle opened while SRV1 was reachable fails on its next query once the computer is not.
    EXPECT_FALSE(QueryServiceStatus(service, &status));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(OpenSCManagerA("SRV1", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    // Closing still succeeds while SRV1 is unreachable; only the second close finds the handle
    // already gone.
    EXPECT_TRUE(CloseServiceHandle(service));
    EXPECT_FALSE(CloseServiceHandle(service));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(RemoteServices, DependentsComeDeepestFirstAndOnlyActiveOnesWhenAsked)
{
    // Connector reaches Store only through Gateway yet comes before it; Archive, stopped, is
    // listed only when every state is asked for.
    EXPECT_EQ(dependents("Store", SERVICE_ACTIVE), (std::vector<std::string>{"Connector", "Gateway"}));
    EXPECT_EQ(dependents("Store", SERVICE_STATE_ALL), (std::vector<std::string>{"Archive", "Connector", "Gateway"}));
    EXPECT_EQ(dependents("Gateway", SERVICE_ACTIVE), (std::vector<std::string>{"Connector"}));
    EXPECT_TRUE(dependents("Connector", SERVICE_ACTIVE).empty());

    SC_HANDLE store = open("Store");
    std::vector<BYTE> buffer(4096);
    // count starts at 7 to show the failing call sets it to 0.
    DWORD needed = 0, count = 7;
    auto* entries = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
    // 40 bytes cannot hold the two active dependents: the call fails with ERROR_MORE_DATA and
    // writes the size needed, which the retry passes as its capacity.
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

    // Connector has to stop before Gateway, since stopping Gateway while Connector runs would be
    // refused just as Store's stop was.
    for (const char* name : {"Connector", "Gateway"}) {
        SC_HANDLE dependent = open(name);
        EXPECT_TRUE(ControlService(dependent, SERVICE_CONTROL_STOP, &status)) << name;
        EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED) << name;  // no delay
        CloseServiceHandle(dependent);
    }
    EXPECT_TRUE(ControlService(store, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(status.dwWaitHint, 1000u);
    // Store's stop ends exactly at its 1000 ms delay: still pending at 999 ms, stopped after one
    // more.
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

    // The history begins with the first stop: Store's running state from SetUp is not a recorded
    // report.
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
    // The handle holds SERVICE_QUERY_STATUS alone, so stopping, starting and listing dependents
    // are each refused with ERROR_ACCESS_DENIED.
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

TEST_F(RemoteServices, AStartStartsWhatTheServiceDependsOnFirst)
{
    SERVICE_STATUS status{};
    for (const char* name : {"Connector", "Gateway", "Store"}) {
        SC_HANDLE service = open(name);
        // Dependents are stopped first so that no stop is refused; Store stays STOP_PENDING until
        // the second advanced below.
        EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << name;
        CloseServiceHandle(service);
    }
    simhost::clock::advance(std::chrono::seconds(1));
    // The stop reports so far are counted here and cut from the list below, leaving only the
    // reports the start made.
    auto before = reports({"Store", "Gateway", "Connector"}).size();

    SC_HANDLE connector = open("Connector");
    DWORD error = 0;
    // Connector's start has to bring up Gateway and Store first, and Store's 2000 ms only pass as
    // start_on_the_clock moves the clock.
    EXPECT_TRUE(start_on_the_clock(connector, &error)) << error;
    CloseServiceHandle(connector);
    // Names are given in start order so reports at the same instant fall in that order.
    auto started = reports({"Store", "Gateway", "Connector"});
    started.erase(started.begin(), started.begin() + static_cast<std::ptrdiff_t>(before));
    // Store takes its two seconds before Gateway begins, and Gateway runs before Connector begins.
    EXPECT_EQ(started, (std::vector<std::pair<std::string, DWORD>>{{"Store", SERVICE_START_PENDING},
                                                                   {"Store", SERVICE_RUNNING},
                                                                   {"Gateway", SERVICE_START_PENDING},
                                                                   {"Gateway", SERVICE_RUNNING},
                                                                   {"Connector", SERVICE_START_PENDING},
                                                                   {"Connector", SERVICE_RUNNING}}));
    // Archive also depends on Store but is not started: a start brings up only what the started
    // service depends on.
    EXPECT_EQ(state("Archive"), SERVICE_STOPPED);
}

TEST_F(RemoteServices, AStartWhoseDependencyCannotStartFailsWithTheDependencyError)
{
    {
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        ServiceDefinition orphan;
        orphan.name = "Orphan";
        orphan.depends = {"Nowhere"};
        // Orphan is created though "Nowhere" does not exist; the last test shows the same
        // dependency refused for a service made to start out running.
        simhost::services::create_service(database, srv1, orphan);
        // A loop the manager now refuses to create may be in the records from before.
        for (const auto& [name, on] : {std::pair{"Ping", "Pong"}, std::pair{"Pong", "Ping"}}) {
            ServiceDefinition looped;
            looped.name = name;
            looped.depends = {on};
            // insert_service is used because create_service refuses such a loop, as the last test
            // shows.
            simhost::services::insert_service(database, srv1, looped);
        }
    }
    SERVICE_STATUS status{};
    for (const char* name : {"Connector", "Gateway", "Store"}) {
        SC_HANDLE service = open(name);
        EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << name;
        CloseServiceHandle(service);
    }
    // The clock is never advanced in this test, so Store's 1000 ms stop delay does not pass and
    // Store stays STOP_PENDING throughout.
    ASSERT_EQ(state("Store"), SERVICE_STOP_PENDING);

    const struct {
        const char* service;
        DWORD error;
    } cases[] = {
        {"Gateway", ERROR_SERVICE_DEPENDENCY_FAIL},     // Store is still stopping
        {"Connector", ERROR_SERVICE_DEPENDENCY_FAIL},   // through Gateway
        {"Orphan", ERROR_SERVICE_DEPENDENCY_DELETED},
        {"Ping", ERROR_CIRCULAR_DEPENDENCY},
    };
    for (const auto& c : cases) {
        SC_HANDLE service = open(c.service);
        EXPECT_FALSE(StartServiceA(service, 0, nullptr)) << c.service;
        EXPECT_EQ(GetLastError(), c.error) << c.service;
        CloseServiceHandle(service);
        // A start that fails leaves the service stopped, not start pending.
        EXPECT_EQ(state(c.service), SERVICE_STOPPED) << c.service;
    }
    // No failed start changed Store, and Pong, reached only through Ping's loop, was not started
    // either.
    EXPECT_EQ(state("Store"), SERVICE_STOP_PENDING);
    EXPECT_EQ(state("Pong"), SERVICE_STOPPED);
}

TEST_F(RemoteServices, ALocalDependencyWhoseProgramCannotRunFailsTheStart)
{
    {
        auto database = simhost::machine::Database::open_machine();
        // An empty computer name gives the local computer rather than SRV1.
        auto local = simhost::machine::computer_or_local(database, "");
        ServiceDefinition broken;
        broken.name = "Broken";
        // A program path inside the temporary directory that does not exist, so Broken cannot run.
        broken.program = (machine_.directory() / "no-such-program").string();
        simhost::services::create_service(database, local, broken);
        ServiceDefinition needy;
        needy.name = "Needy";
        needy.depends = {"Broken"};
        simhost::services::create_service(database, local, needy);
    }
    // A null computer name opens the local computer's manager, where Broken and Needy were
    // created.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE needy = OpenServiceA(manager, "Needy", SERVICE_ALL_ACCESS);
    ASSERT_NE(needy, nullptr);
    EXPECT_FALSE(StartServiceA(needy, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DEPENDENCY_FAIL);
    SERVICE_STATUS status{};
    EXPECT_TRUE(QueryServiceStatus(needy, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    CloseServiceHandle(needy);
    CloseServiceHandle(manager);
}

TEST_F(RemoteServices, ACreationWhoseDependenciesWouldLoopOrNotRunIsRefused)
{
    ServiceDefinition first;
    first.name = "First";
    first.depends = {"Third"};  // not there yet
    ServiceDefinition second;
    second.name = "Second";
    second.depends = {"First"};
    {
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        simhost::services::create_service(database, srv1, first);
        // Second depends on First, which depends on the still missing Third; creating Third on
        // Second below would close that chain into a loop.
        simhost::services::create_service(database, srv1, second);
        ServiceDefinition diamond;  // two ways down to Store are no loop
        diamond.name = "Diamond";
        // Connector reaches Store through Gateway and Diamond depends on Store directly as well;
        // it can start out running as both are running.
        diamond.depends = {"Connector", "Store"};
        diamond.initial_state = SERVICE_RUNNING;
        simhost::services::create_service(database, srv1, diamond);
    }
    // Builds a definition that starts out stopped unless a state is given.
    auto definition = [](std::string name, std::vector<std::string> depends, DWORD state = SERVICE_STOPPED) {
        ServiceDefinition made;
        made.name = std::move(name);
        made.depends = std::move(depends);
        made.initial_state = state;
        return made;
    };
    // The messages name services as stored ("Self", "Second") whatever case the dependency was
    // given in; Eager is refused only for Archive because Store is running.
    const struct {
        ServiceDefinition definition;
        DWORD error;
        std::string message;
    } cases[] = {
        {definition("Self", {"self"}), ERROR_CIRCULAR_DEPENDENCY,
         "the service Self cannot depend on Self: the dependencies would form the loop Self -> Self"},
        {definition("Third", {"Gateway", "SECOND"}), ERROR_CIRCULAR_DEPENDENCY,
         "the service Third cannot depend on Second: the dependencies would form the loop Third -> Second -> First "
         "-> Third"},
        {definition("Eager", {"Store", "Archive"}, SERVICE_RUNNING), ERROR_SERVICE_DEPENDENCY_FAIL,
         "the service Eager cannot start out running: it depends on Archive, which is STOPPED"},
        {definition("Hopeful", {"Nowhere"}, SERVICE_RUNNING), ERROR_SERVICE_DEPENDENCY_DELETED,
         "the service Hopeful cannot start out running: it depends on Nowhere, which does not exist on SRV1"},
    };
    for (const auto& c : cases) {
        // create_refusal also checks that the refused service was not created.
        auto error = create_refusal(c.definition);
        EXPECT_EQ(error.code(), c.error) << c.definition.name;
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

}  // namespace
