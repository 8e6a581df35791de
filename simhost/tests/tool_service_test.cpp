// The service control manager end to end: the `simhost` tool creates, starts, controls and
// stops a real service program, whose every report lands in the machine's history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "temp_machine.h"
#include "tool_runner.h"

namespace {

using nlohmann::json;
using simhost::testing::run_tool;
using simhost::testing::TempMachine;

// Each test gets a new TempMachine, and every helper runs the real tool as a child process against
// that machine's directory. Steps share state only through what the tool writes there.
class ToolService : public ::testing::Test {
protected:
    // Runs the tool and expects success.
    std::string tool(const std::vector<std::string>& arguments)
    {
        auto result = run_tool(machine_.directory(), arguments);
        // arguments.at(1) throws std::out_of_range when fewer than two words are passed; every
        // call here passes at least a noun and a verb, such as service start.
        EXPECT_EQ(result.exit_code, 0) << arguments.front() << " " << arguments.at(1) << ": " << result.err;
        // The output is returned even after a failed EXPECT, so a caller such as query still
        // parses whatever was printed.
        return result.out;
    }
    // If the query failed and printed nothing, json::parse throws, and gtest reports the test as
    // failed by an exception.
    json query(const std::string& name) { return json::parse(tool({"service", "query", name, "--json"})); }

    // Polls the tool (real time, bounded) until the service is in `state`.
    bool reaches(const std::string& name, const std::string& state)
    {
        // 200 attempts 25 ms apart bound the polling at about 200 × 25 = 5000 ms of real time,
        // plus the time each tool run takes.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // A missing state field reads as null, which never equals the wanted state, so polling
            // goes on instead of failing at once.
            if (query(name)["state"] == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // Returning false lets the caller ASSERT on it, so a service that never gets there fails
        // the test instead of hanging it.
        return false;
    }

    TempMachine machine_;
};

// The name is given as TestSvc, testsvc and TESTSVC across the steps, so every step after create
// also checks that the tool matches service names without regard to case.
TEST_F(ToolService, ServiceProgramRunsThroughItsWholeLifeAndItsReportsAreRecorded)
{
    // The second --arg holds a space and must reach the program as one argument; the log check
    // further down looks for it as a single bracketed word.
    tool({"service", "create", "TestSvc", "--program", SIMHOST_TEST_SERVICE_PATH, "--arg", "exit-code=42", "--arg",
          "two words"});
    // The query comes right after start with no polling, so this relies on --wait returning only
    // once the service is up.
    tool({"service", "start", "testsvc", "--wait", "10"});
    auto running = query("TESTSVC");
    EXPECT_EQ(running["state"], "RUNNING");
    EXPECT_EQ(running["controls_accepted"], 3);
    // A running service has a process, so pid must be set; after the stop this field is not
    // checked.
    EXPECT_FALSE(running["pid"].is_null());

    tool({"service", "pause", "TestSvc", "--wait", "10"});
    tool({"service", "continue", "TestSvc", "--wait", "10"});
    // Interrogate changes no state, yet the history below holds two RUNNING reports in a row, the
    // second following this call.
    tool({"service", "interrogate", "TestSvc"});
    tool({"service", "stop", "TestSvc", "--wait", "10"});

    auto stopped = query("TestSvc");
    EXPECT_EQ(stopped["state"], "STOPPED");
    // exit-code=42, given at create, comes back as service_exit_code beside the win32 code.
    EXPECT_EQ(stopped["win32_exit_code"], 1066);
    EXPECT_EQ(stopped["service_exit_code"], 42);

    auto history = json::parse(tool({"service", "history", "TestSvc", "--json"}));
    std::vector<std::string> states;
    for (const auto& report : history) states.push_back(report["state"]);
    // Pause and continue show no pending states here, while start and stop each add one before
    // their final state.
    EXPECT_EQ(states, (std::vector<std::string>{"START_PENDING", "RUNNING", "PAUSED", "RUNNING", "RUNNING",
                                                "STOP_PENDING", "STOPPED"}));
    // This stops the test before the lines below index up to history[6].
    ASSERT_EQ(history.size(), 7u);
    EXPECT_EQ(history[0]["controls_accepted"], 0);
    EXPECT_EQ(history[0]["check_point"], 1);
    EXPECT_EQ(history[0]["wait_hint"], 3000);
    EXPECT_EQ(history[6]["service_exit_code"], 42);
    // The trailing Z marks the time as written in UTC.
    EXPECT_TRUE(history[0]["time"].get<std::string>().ends_with("Z"));

    // The platform passes the service name first, then the arguments it was created with.
    auto log = simhost::testing::read_file(machine_.directory() / "logs" / "service-TestSvc.log");
    // The service name comes first even though it was not among the create arguments, and [two
    // words] shows the argument with a space arrived whole.
    EXPECT_NE(log.find("[TestSvc] [exit-code=42] [two words]"), std::string::npos) << log;
    // The newline right after the name shows the service main got the name alone, without the
    // create arguments.
    EXPECT_NE(log.find("service main: [TestSvc]\n"), std::string::npos) << log;

    // run_tool is used instead of tool because a failure is expected; a second stop must exit 1
    // with exactly one line.
    auto again = run_tool(machine_.directory(), {"service", "stop", "TestSvc"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "simhost: the service TestSvc is not running\n");

    tool({"service", "delete", "TestSvc"});
    auto gone = run_tool(machine_.directory(), {"service", "query", "TestSvc"});
    EXPECT_EQ(gone.exit_code, 1);
    // The message names the computer SIMHOST even though no --computer was given.
    EXPECT_EQ(gone.err, "simhost: the service TestSvc does not exist on SIMHOST\n");
}

TEST_F(ToolService, AServiceWhoseProcessDiesIsShownAborted)
{
    // die-after-ms=20 makes the process end 20 ms after starting; the service never reports
    // STOPPED to the manager.
    tool({"service", "create", "Fragile", "--program", SIMHOST_TEST_SERVICE_PATH, "--arg", "die-after-ms=20"});
    // Without --wait, start returns at once, so the stop is awaited by polling with reaches.
    tool({"service", "start", "Fragile"});
    ASSERT_TRUE(reaches("Fragile", "STOPPED"));
    // The service never reported an exit code, so this win32 code is one the manager sets itself.
    EXPECT_EQ(query("Fragile")["win32_exit_code"], 1067);
    // The service never reported STOPPED; the manager's verdict is no report of the service.
    auto history = json::parse(tool({"service", "history", "Fragile", "--json"}));
    EXPECT_EQ(history.back()["state"], "RUNNING");
    // A stopped service can be started again.
    tool({"service", "start", "Fragile"});
    // The restarted process dies the same way, so the service must reach STOPPED again.
    ASSERT_TRUE(reaches("Fragile", "STOPPED"));
}

TEST_F(ToolService, AWaitForRunningEndsWhenTheServiceStopsInstead)
{
    // fail-start makes the service stop while it is starting.
    tool({"service", "create", "NoLogon", "--program", SIMHOST_TEST_SERVICE_PATH, "--arg", "fail-start"});
    auto start = run_tool(machine_.directory(), {"service", "start", "NoLogon", "--wait", "10"});
    EXPECT_EQ(start.exit_code, 1);
    // The wait ends as soon as the service stops, with exit code 1 and both exit codes in one
    // line, instead of running out its limit.
    EXPECT_EQ(start.err, "simhost: the service NoLogon stopped (win32 exit code 1069, service exit code 0)\n");
}

TEST_F(ToolService, AStartWithoutWaitSaysSoWhenTheProgramEndsAtOnce)
{
    struct Case {
        std::string name;
        std::vector<std::string> program;
        int win32ExitCode;
    };
    // /bin/false never talks to the manager, while fail-start reports and stops; each yields its
    // own win32 code, but the message has the same shape.
    const Case cases[] = {
        {"Quitter", {"--program", "/bin/false"}, 1067},  // ends without a word to the manager
        {"NoLogon", {"--program", SIMHOST_TEST_SERVICE_PATH, "--arg", "fail-start"}, 1069},
    };
    // Both cases share one machine, so each uses its own service name.
    for (const auto& c : cases) {
        std::vector<std::string> create{"service", "create", c.name};
        create.insert(create.end(), c.program.begin(), c.program.end());
        tool(create);
        auto start = run_tool(machine_.directory(), {"service", "start", c.name});
        EXPECT_EQ(start.exit_code, 1) << c.name;
        // For Quitter the line ends with the machine directory followed by
        // logs/service-Quitter.log, the same log the first test reads.
        EXPECT_EQ(start.err, "simhost: the service " + c.name +
                                 " stopped as soon as it was started (win32 exit code " +
                                 std::to_string(c.win32ExitCode) + ", service exit code 0); its output is in " +
                                 (machine_.directory() / "logs" / ("service-" + c.name + ".log")).string() + "\n");
    }
}

TEST_F(ToolService, StartAndControlMistakesAreRefusedWithOneLine)
{
    // The path lies inside the machine directory but is never created, so create accepts it and
    // only start fails.
    tool({"service", "create", "Missing", "--program", (machine_.directory() / "no-such-program").string()});
    auto start = run_tool(machine_.directory(), {"service", "start", "Missing"});
    EXPECT_EQ(start.exit_code, 1);
    EXPECT_NE(start.err.find("cannot start"), std::string::npos) << start.err;
    // A failed start leaves the service STOPPED, not in a pending state.
    EXPECT_EQ(query("Missing")["state"], "STOPPED");

    tool({"service", "create", "Twice"});
    // TWICE matches Twice without regard to case, and the message shows the name as it was first
    // created.
    auto duplicate = run_tool(machine_.directory(), {"service", "create", "TWICE"});
    EXPECT_EQ(duplicate.exit_code, 1);
    EXPECT_EQ(duplicate.err, "simhost: the service Twice exists already on SIMHOST\n");

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // SELF matches Self without regard to case, which gives the loop Self -> Self even though
    // Twice comes first in the list.
    const Case cases[] = {
        {{"service", "create", "a/b"}, "simhost: the service name \"a/b\" holds a character that names cannot hold\n"},
        {{"service", "create", "X", "--stop-delay", "-1"}, "simhost: --stop-delay wants milliseconds from 0 to 3600000, not \"-1\"\n"},
        {{"service", "start", "Nope"}, "simhost: the service Nope does not exist on SIMHOST\n"},
        {{"service", "create", "Self", "--depends", "Twice,SELF"},
         "simhost: the service Self cannot depend on Self: the dependencies would form the loop Self -> Self\n"},
        {{"service", "create", "Eager", "--depends", "Twice", "--state", "running"},
         "simhost: the service Eager cannot start out running: it depends on Twice, which is STOPPED\n"},
        {{"service", "query", "Twice", "--computer", "ELSEWHERE"}, "simhost: unknown computer ELSEWHERE\n"},
        {{"service", "frob", "Twice"}, "simhost: unknown service action frob (see simhost --help)\n"},
    };
    for (const auto& c : cases) {
        auto result = run_tool(machine_.directory(), c.arguments);
        // Only a nonzero code is required; the exact standard error text is what each case pins
        // down.
        EXPECT_NE(result.exit_code, 0) << c.arguments.at(1);
        EXPECT_EQ(result.err, c.message);
    }
}

// These services have no --program, and their pending states last as long as their delays on the
// tool's clock.
TEST_F(ToolService, RecordServicesMoveThroughPendingStatesWithTheirDelays)
{
    tool({"computer", "add", "SRV2"});
    tool({"service", "create", "Store", "--computer", "SRV2", "--state", "running"});
    tool({"service", "create", "Directory", "--computer", "SRV2", "--state", "running"});
    // Store and Directory are already running, so Agent may start out running; --start-delay 0
    // makes start quick while --stop-delay 60000 stretches the stop.
    tool({"service", "create", "Agent", "--computer", "SRV2", "--state", "running", "--stop-delay", "60000",
          "--start-delay", "0", "--depends", "Store,Directory"});
    // A minute of stop delay passes in well under a real second at this rate.
    tool({"clock", "set", "2024-03-11T23:59:00", "--rate", "100000"});
    // Lowercase srv2 finds SRV2. At rate 100000, the 60000 ms stop delay passes in about 60000 /
    // 100000 = 0.6 ms of real time.
    tool({"service", "stop", "Agent", "--computer", "srv2"});
    auto stopped = json::parse(tool({"service", "query", "Agent", "--computer", "SRV2", "--json"}));
    // The dependency list keeps the order given at create.
    EXPECT_EQ(stopped["depends"], json::parse(R"(["Store", "Directory"])"));
    tool({"service", "start", "Agent", "--computer", "SRV2", "--wait", "5"});
    auto history = json::parse(tool({"service", "history", "Agent", "--computer", "SRV2", "--json"}));
    std::vector<std::string> states;
    for (const auto& report : history) states.push_back(report["state"]);
    // A service created running has no report of its own start, so its history begins at the stop.
    EXPECT_EQ(states, (std::vector<std::string>{"STOP_PENDING", "STOPPED", "START_PENDING", "RUNNING"}));
    // The stop's first report carries the stop delay as its wait hint.
    EXPECT_EQ(history[0]["wait_hint"], 60000);

    tool({"computer", "set", "SRV2", "--reachable", "no"});
    auto unreachable = run_tool(machine_.directory(), {"service", "query", "Agent", "--computer", "SRV2"});
    EXPECT_EQ(unreachable.exit_code, 1);
    // Once SRV2 is marked unreachable, even a query fails with exactly one line.
    EXPECT_EQ(unreachable.err, "simhost: the computer SRV2 cannot be reached\n");
    // SRV1 was never added on this machine; only a nonzero exit is checked, not which check
    // refuses the request.
    auto program = run_tool(machine_.directory(), {"service", "create", "Remote", "--computer", "SRV1", "--program", "/bin/true"});
    EXPECT_NE(program.exit_code, 0);
}

}  // namespace
