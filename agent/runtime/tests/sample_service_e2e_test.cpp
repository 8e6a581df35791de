// End to end: the sample service program on the runtime, run under a machine's service
// control manager with the simhost tool, and from a console with NOTSERV.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh machine directory for one test, removed afterwards.
class MachineFixture : public testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, which is why it is given pattern.data() and why m_dir
    // is taken from pattern afterwards. A failed ASSERT here ends SetUp, so the test body does not
    // run on a machine without a directory.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "runtime-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        ASSERT_EQ(Simhost({"init"}).exit_code, 0);
    }
    void TearDown() override
    {
        // This is the error_code overload, so a failed removal is ignored instead of throwing out
        // of TearDown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    simhost::testing::ToolResult Simhost(const std::vector<std::string>& arguments)
    {
        return simhost::testing::run_tool(m_dir, arguments);
    }

    // A non-zero exit is recorded as a failure, but the output is still parsed. With exceptions
    // off, unparsable output gives a discarded value instead of a throw.
    json SimhostJson(const std::vector<std::string>& arguments)
    {
        simhost::testing::ToolResult result = Simhost(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }

    // Starts the sample program by hand, as from a console, on this machine.
    pid_t SpawnConsoleRun(const std::vector<std::string>& arguments)
    {
        // The test's own SIMHOST_DIR comes first, and any inherited one is dropped so the child
        // sees only one. The 12 is the length of "SIMHOST_DIR=".
        std::vector<std::string> environment{"SIMHOST_DIR=" + m_dir.string()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::string_view(*variable).substr(0, 12) != "SIMHOST_DIR=") environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        // envp and argv point into the strings of environment and words, so those vectors must not
        // change until posix_spawn has returned.
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{SAMPLE_SERVICE_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn returns an error number, not -1, on failure. It is mapped to -1 here, which
        // the tests catch with ASSERT_GT(pid, 0).
        if (posix_spawn(&pid, SAMPLE_SERVICE_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        return pid;
    }

    // The lines the program writes to the debugger output are read back from debug.log in the
    // machine directory.
    std::string DebugLog() { return simhost::testing::read_file(m_dir / "debug.log"); }

    bool WaitForDebugLine(const std::string& text)
    {
        // This polls up to 1000 times at 10 ms, so it gives up after about 10 seconds.
        for (int i = 0; i < 1000; ++i) {
            if (DebugLog().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path m_dir;
};

// One status report as the history lists it, without its time.
struct Report {
    std::string state;
    int controls;
    int win32ExitCode;
    int serviceExitCode;
    int checkPoint;
    int waitHint;
    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& r, std::ostream* os)
{
    *os << r.state << " ctl=" << r.controls << " exit=" << r.win32ExitCode << "/" << r.serviceExitCode
        << " cp=" << r.checkPoint << " hint=" << r.waitHint;
}

// Anything other than an array, such as a discarded parse result, gives no reports, and a
// comparison with a non-empty expectation then fails. at() throws if an entry lacks a field.
std::vector<Report> Reports(const json& history)
{
    std::vector<Report> reports;
    if (!history.is_array()) return reports;
    for (const json& entry : history) {
        reports.push_back({entry.at("state").get<std::string>(), entry.at("controls_accepted").get<int>(),
                           entry.at("win32_exit_code").get<int>(), entry.at("service_exit_code").get<int>(),
                           entry.at("check_point").get<int>(), entry.at("wait_hint").get<int>()});
    }
    return reports;
}

using SampleService = MachineFixture;

TEST_F(SampleService, RunsUnderTheServiceManagerThroughEveryControl)
{
    ASSERT_EQ(Simhost({"service", "create", "Sample", "--program", SAMPLE_SERVICE_PATH}).exit_code, 0);
    // Each control waits up to 20 with --wait. The order covers a pause while paused, an
    // interrogate and a second round, so that check points climb past 1.
    for (const char* control : {"start", "pause", "pause", "continue", "interrogate", "pause", "continue", "stop"}) {
        ASSERT_EQ(Simhost({"service", control, "Sample", "--wait", "20"}).exit_code, 0) << control;
    }

    // Controls 3 is SERVICE_ACCEPT_STOP (1) plus SERVICE_ACCEPT_PAUSE_CONTINUE (2). Only the
    // START_PENDING reports accept none.
    const std::vector<Report> expected = {
        {"START_PENDING", 0, 0, 0, 1, 30000},
        {"START_PENDING", 0, 0, 0, 2, 30000},
        {"RUNNING", 3, 0, 0, 0, 0},
        {"PAUSED", 3, 0, 0, 1, 30000},
        {"PAUSED", 3, 0, 0, 0, 0},
        {"PAUSED", 3, 0, 0, 0, 0},  // a pause while paused only reports again
        {"RUNNING", 3, 0, 0, 1, 30000},
        {"RUNNING", 3, 0, 0, 0, 0},
        {"RUNNING", 3, 0, 0, 0, 0},  // interrogate
        {"PAUSED", 3, 0, 0, 2, 30000},  // check points are never reset
        {"PAUSED", 3, 0, 0, 0, 0},
        {"RUNNING", 3, 0, 0, 2, 30000},
        {"RUNNING", 3, 0, 0, 0, 0},
        {"STOP_PENDING", 3, 0, 0, 1, 30000},  // the stop control
        {"STOP_PENDING", 3, 0, 0, 2, 30000},  // the stop sequence, before it waits for "done"
        {"STOPPED", 3, 0, 0, 0, 0},
    };
    EXPECT_EQ(Reports(SimhostJson({"service", "history", "Sample", "--json"})), expected);

    json query = SimhostJson({"service", "query", "Sample", "--json"});
    EXPECT_EQ(query.value("state", ""), "STOPPED");
    EXPECT_EQ(query.value("win32_exit_code", -1), 0);
    EXPECT_EQ(query.value("service_exit_code", -1), 0);

    // The name in each line is the one the program got from the manager, "Sample" as created
    // above.
    std::string log = DebugLog();
    for (const char* line : {"Sample service Sample: started", "Sample service Sample: worker saw the stop and signals done",
                             "Sample service Sample: shut down"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(SampleService, FailedStartupEndsStoppedWithLogonFailed)
{
    ASSERT_EQ(
        Simhost({"service", "create", "Sample", "--program", SAMPLE_SERVICE_PATH, "--arg", "fail-startup"}).exit_code,
        0);
    ASSERT_EQ(Simhost({"service", "start", "Sample"}).exit_code, 0);
    // The start returns before the failing start-up has ended, so this polls up to about 10
    // seconds for STOPPED. If STOPPED never comes, the history comparison below fails.
    for (int i = 0; i < 1000 && SimhostJson({"service", "query", "Sample", "--json"}).value("state", "") != "STOPPED"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // RUNNING is reported before start-up's failure is seen, and the failure then shows only as
    // 1069, ERROR_SERVICE_LOGON_FAILED, in the STOPPED report.
    const std::vector<Report> expected = {
        {"START_PENDING", 0, 0, 0, 1, 30000},
        {"START_PENDING", 0, 0, 0, 2, 30000},
        {"RUNNING", 3, 0, 0, 0, 0},
        {"STOPPED", 3, 1069, 0, 0, 0},
    };
    EXPECT_EQ(Reports(SimhostJson({"service", "history", "Sample", "--json"})), expected);
    json query = SimhostJson({"service", "query", "Sample", "--json"});
    EXPECT_EQ(query.value("win32_exit_code", -1), 1069);
    EXPECT_EQ(query.value("service_exit_code", -1), 0);
}

// This gives -1 both when waitpid fails and when the child ended by a signal instead of exiting.
int ExitStatusOf(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(SampleService, ConsoleRunStopsOnCtrlCWithExitCodeZero)
{
    // NOTSERV makes the program run from the console, and "Sample" is the service name that the
    // log lines carry.
    pid_t pid = SpawnConsoleRun({"NOTSERV", "Sample"});
    ASSERT_GT(pid, 0);
    // Waiting for "started" first makes SIGINT arrive after start-up has finished.
    ASSERT_TRUE(WaitForDebugLine("Sample service Sample: started"));
    // SIGINT stands in for Ctrl+C here, and the program is expected to shut down and exit with 0.
    kill(pid, SIGINT);
    EXPECT_EQ(ExitStatusOf(pid), 0);
    EXPECT_NE(DebugLog().find("Sample service Sample: shut down"), std::string::npos);
}

TEST_F(SampleService, ConsoleRunWithFailedStartupExitsWithLogonFailed)
{
    // "fail-startup" reaches the program's command line, so its start-up fails just as it does
    // under the manager.
    pid_t pid = SpawnConsoleRun({"NOTSERV", "Sample", "fail-startup"});
    ASSERT_GT(pid, 0);
    // A process exit status keeps only the low 8 bits of 1069.
    EXPECT_EQ(ExitStatusOf(pid), 1069 & 0xFF);
}

}  // namespace
