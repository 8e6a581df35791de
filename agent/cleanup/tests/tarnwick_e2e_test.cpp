// End to end: the tarnwick program under the simhost tool on a machine made from the
// examples, carried across midnight by the virtual clock, run as a service and from a
// console; the event log, a mailbox's "System Cleanup" tree and the report mail show the
// night's work.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "agent_events.h"
#include "close_by_title_bar.h"
#include "private_display.h"
#include "screenshots.h"

namespace {

namespace fs = std::filesystem;
using cleanup_testing::AgentEvent;
using cleanup_testing::Information;
using nlohmann::json;

const char szStartingUp[] = "Sorvane Agent is starting up.\r\nVersion 4,0,1,0.";
const char szWeeklyEvent[] = "Configuration changed to a weekly schedule.\r\n"
                             "Scheduled for intervals of 1 week(s) at 00:00 hours.\r\n"
                             "Which days of the week?\r\n\tMonday\r\n\tThurdsay";
// Monday 11 March 2024 is a day of the example's weekly schedule.
const char szRunStartPrefix[] = "Sorvane Agent started processing mailboxes at the scheduled time of 03/11/24 00:0";
const char szSummaryPrefix[] = "The Sorvane Agent has completed processing mailboxes\r\nStarted at:\t03/11/24 00:0";

class TarnwickEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        Tool({"init"});
        // The items' ages count from this day, the Sunday before the run.
        Tool({"clock", "set", "2024-03-10T12:00:00"});
        Tool({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
        Tool({"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"});
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    simhost::testing::ToolResult Tool(const std::vector<std::string>& arguments)
    {
        simhost::testing::ToolResult result = simhost::testing::run_tool(m_dir, arguments);
        EXPECT_EQ(result.exit_code, 0) << arguments.front() << ": " << result.err;
        return result;
    }
    json ToolJson(std::vector<std::string> arguments)
    {
        arguments.push_back("--json");
        return json::parse(Tool(arguments).out, nullptr, false);
    }

    // Five minutes before midnight at sixty times real speed: an agent running by 00:05,
    // ten seconds from now even on a slow machine, ticks inside the run window, which
    // lasts ten minutes, twice its timer's period.
    void StartTheNight() { Tool({"clock", "set", "2024-03-10T23:55:00", "--rate", "60"}); }

    std::vector<AgentEvent> Events()
    {
        std::vector<AgentEvent> events;
        json list = ToolJson({"eventlog", "list", "--source", "Tarnwick"});
        if (!list.is_array()) return events;
        for (const json& entry : list)
            events.push_back({entry.value("type", ""), entry["strings"].empty() ? "" : entry["strings"][0].get<std::string>()});
        return events;
    }

    // Real time, while the virtual clock carries the agent through the night.
    bool WaitForTheRunSummary()
    {
        for (int i = 0; i < 240; i++) {
            for (const AgentEvent& event : Events())
                if (event.text.starts_with("The Sorvane Agent has completed processing mailboxes")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    static const json* FindFolder(const json& folder, const std::string& name)
    {
        for (const json& child : folder["folders"])
            if (child.value("name", "") == name) return &child;
        return nullptr;
    }
    static bool HasItem(const json& folder, const std::string& subject)
    {
        for (const json& item : folder["items"])
            if (item.value("subject", "") == subject) return true;
        return false;
    }

    void ExpectTheNightsWork()
    {
        std::vector<AgentEvent> events = Events();
        ASSERT_EQ(events.size(), 7u) << testing::PrintToString(events);
        EXPECT_EQ(events[0], Information(szStartingUp));
        EXPECT_EQ(events[1], Information(szWeeklyEvent));
        EXPECT_EQ(events[2], Information("Sorvane Agent started."));
        EXPECT_TRUE(events[3].text.starts_with(szRunStartPrefix)) << events[3].text;
        EXPECT_TRUE(events[4].text.starts_with(szSummaryPrefix)) << events[4].text;
        EXPECT_NE(events[4].text.find("\r\nMailboxes processed:\t2\r\n"), std::string::npos) << events[4].text;
        EXPECT_EQ(events[5], Information("Sorvane Agent is stopping."));
        EXPECT_EQ(events[6], Information("Sorvane Agent Shutdown."));

        // Alice's old items now sit in a "System Cleanup" tree that mirrors her folders.
        json alice = ToolJson({"mailbox", "show", "Alice Archer"});
        const json* cleanup = FindFolder(alice, "System Cleanup");
        ASSERT_NE(cleanup, nullptr) << alice.dump(2);
        const json* cleanupInbox = FindFolder(*cleanup, "Inbox");
        ASSERT_NE(cleanupInbox, nullptr) << cleanup->dump(2);
        EXPECT_TRUE(HasItem(*cleanupInbox, "Q1 plan"));
        const json* inbox = FindFolder(alice, "Inbox");
        ASSERT_NE(inbox, nullptr);
        EXPECT_FALSE(HasItem(*inbox, "Q1 plan"));
        EXPECT_TRUE(HasItem(*inbox, "Lunch on Thursday?"));

        // Her report came from the agent.
        bool fReported = false;
        for (const json& mail : ToolJson({"mail", "list"})) {
            if (mail.value("subject", "") != "Sorvane Report") continue;
            for (const json& recipient : mail["recipients"]) fReported |= recipient.value("name", "") == "Alice Archer";
        }
        EXPECT_TRUE(fReported);
        EXPECT_TRUE(HasItem(*inbox, "Sorvane Report"));
    }

    fs::path m_dir;
};

TEST_F(TarnwickEndToEnd, AsAServiceItCleansTheMailboxesAfterMidnight)
{
    Tool({"service", "create", "Tarnwick", "--program", TARNWICK_PATH});
    StartTheNight();
    Tool({"service", "start", "Tarnwick", "--wait", "60"});
    ASSERT_TRUE(WaitForTheRunSummary()) << testing::PrintToString(Events());
    Tool({"service", "stop", "Tarnwick", "--wait", "60"});

    json query = ToolJson({"service", "query", "Tarnwick"});
    EXPECT_EQ(query.value("state", ""), "STOPPED");
    EXPECT_EQ(query.value("win32_exit_code", -1), 0);
    EXPECT_EQ(query.value("service_exit_code", -1), 0);
    ExpectTheNightsWork();
}

TEST_F(TarnwickEndToEnd, FromAConsoleItCleansTheMailboxesAndStopsOnCtrlC)
{
    StartTheNight();
    std::string program = TARNWICK_PATH;
    std::vector<std::string> words{program, "NOTSERV", "Tarnwick"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"SIMHOST_DIR=" + m_dir.string()};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with("SIMHOST_DIR=")) environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

    bool fRan = WaitForTheRunSummary();
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(fRan) << testing::PrintToString(Events());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectTheNightsWork();
}

TEST_F(TarnwickEndToEnd, FromAConsoleOnADisplayItsWindowAppearsAndClosingItStopsTheAgent)
{
    simhost::testing::PrivateDisplay display;
    auto tarnwick = display.start({TARNWICK_PATH, "NOTSERV", "Tarnwick"}, {{}, {{"SIMHOST_DIR", m_dir.string()}}});
    std::string window = display.wait_for_window("^Sorvane Agent$");
    EXPECT_GT(simhost::testing::screenshot_colours(display, "root", "agent-window"), 1);
    auto size = simhost::testing::window_size(display, window);
    EXPECT_GT(size.width, 100);
    EXPECT_GT(size.height, 50);
    for (int i = 0; i < 200 && !Events().empty() && Events().back().text != "Sorvane Agent started."; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(tarnwick->running()) << tarnwick->errors();

    ASSERT_TRUE(CloseByTitleBar(display.name(), window));
    auto result = tarnwick->wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<AgentEvent> events = Events();
    ASSERT_GE(events.size(), 2u) << testing::PrintToString(events);
    EXPECT_EQ(events[events.size() - 2], Information("Sorvane Agent is stopping."));
    EXPECT_EQ(events.back(), Information("Sorvane Agent Shutdown."));
}

}  // namespace
