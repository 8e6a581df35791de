// End to end: the tarnwick program under the simhost tool on a machine made from the
// examples, carried across midnight by the virtual clock, run as a service and from a
// console; the event log, a mailbox's "System Cleanup" tree and the report mail show the
// night's work.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "agent_events.h"
#include "close_by_title_bar.h"
#include "private_display.h"
#include "screenshots.h"
#include "simhost/section_blob.h"
#include "tool_runner.h"
#include "window_manager.h"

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

// The same organisation loaded again while the agent runs: the agent goes on reading its
// configuration, which the replace kept, and cleans the mailboxes of the new load.
TEST_F(TarnwickEndToEnd, AnOrganisationLoadedAgainWhileItRunsKeepsItsConfiguration)
{
    std::string shown = Tool({"kestdata", "show"}).out;
    Tool({"service", "create", "Tarnwick", "--program", TARNWICK_PATH});
    StartTheNight();
    Tool({"service", "start", "Tarnwick", "--wait", "60"});
    auto loaded = Tool({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
    EXPECT_EQ(loaded.err, "");
    EXPECT_EQ(Tool({"kestdata", "show"}).out, shown);
    ASSERT_TRUE(WaitForTheRunSummary()) << testing::PrintToString(Events());
    Tool({"service", "stop", "Tarnwick", "--wait", "60"});
    ExpectTheNightsWork();
}

// Where each item of a mailbox lies, by its subject: the path of folder names below the
// top, and its size.
struct ItemPlace {
    std::string folder;
    int64_t size;
    bool operator==(const ItemPlace&) const = default;
};
void CollectItems(const json& folder, const std::string& path, std::map<std::string, ItemPlace>* items)
{
    for (const json& item : folder["items"]) (*items)[item.value("subject", "")] = {path, item.value("size", int64_t{0})};
    for (const json& child : folder["folders"]) CollectItems(child, path + "/" + child.value("name", ""), items);
}

// A mailbox whose folders go 52 levels below the top and a store without Deleted Items:
// what the run's summary counts is exactly what the mailboxes show moved and deleted.
TEST_F(TarnwickEndToEnd, TheSummaryCountsExactlyWhatTheMailboxesShowMoved)
{
    auto item = [](const std::string& subject, double days, int size) {
        return json{{"subject", subject}, {"age_days", days}, {"size", size}};
    };
    // Levels 2 to 52 below Inbox, each with an old and a young item.
    json deep = json::object();
    for (int level = 52; level >= 2; level--) {
        json folder = {{"name", "Level " + std::to_string(level)},
                       {"items", {item("Old at " + std::to_string(level), 100 + level, 1000 + level),
                                  item("Young at " + std::to_string(level), 1, 10)}}};
        if (!deep.empty()) folder["folders"] = {deep};
        deep = folder;
    }
    json organisation = {
        {"organisation", "Org"}, {"site", "Site"}, {"servers", {"SRV1"}},
        {"agent", {{"service", "Tarnwick"}, {"server", "SRV1"}, {"common_name", "Tarnwick"},
                   {"object_guid", "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"}}},
        {"containers",
         {{{"name", "Recipients"},
           {"recipients",
            {{{"display_name", "Deep Diver"}, {"alias", "DeepD"}, {"type", "mailuser"}, {"server", "SRV1"},
              {"folders",
               {{{"name", "Inbox"}, {"items", {item("Old at 1", 120, 5000)}}, {"folders", {deep}}},
                {{"name", "Deleted Items"}, {"items", {item("Old deleted", 45, 700), item("Young deleted", 2, 70)}}}}}}}},
           {"containers",
            {{{"name", "Sales"},
              {"recipients",
               {{{"display_name", "No Bin"}, {"alias", "NoBin"}, {"type", "mailuser"}, {"server", "SRV1"},
                 {"store", {{"without", {"Deleted Items"}}}},
                 {"folders", {{{"name", "Inbox"}, {"items", {item("Old kept", 300, 9000)}}}}}}}}}}}}}}};
    std::ofstream(m_dir / "deep.json") << organisation.dump(2);
    Tool({"org", "load", (m_dir / "deep.json").string()});
    // The deep mailbox's items go into "System Cleanup"; the other store's into a Deleted
    // Items folder it does not have.
    json kestdata = json::parse(std::ifstream(std::string(EXAMPLES_DIR) + "/kestdata.json"));
    kestdata[21] = 2;
    kestdata[23] = "Recipients;s;90;180;90;30;0;xx";
    kestdata.push_back("Recipients/Sales;t;90;180;90;30;0;xx");
    std::ofstream(m_dir / "kestdata.json") << kestdata.dump();
    Tool({"kestdata", "set", (m_dir / "kestdata.json").string()});

    const std::vector<std::string> mailboxes = {"Deep Diver", "No Bin"};
    std::map<std::string, ItemPlace> before, after;
    for (const std::string& mailbox : mailboxes) CollectItems(ToolJson({"mailbox", "show", mailbox}), "", &before);

    Tool({"service", "create", "Tarnwick", "--program", TARNWICK_PATH});
    StartTheNight();
    Tool({"service", "start", "Tarnwick", "--wait", "60"});
    ASSERT_TRUE(WaitForTheRunSummary()) << testing::PrintToString(Events());
    Tool({"service", "stop", "Tarnwick", "--wait", "60"});
    for (const std::string& mailbox : mailboxes) CollectItems(ToolJson({"mailbox", "show", mailbox}), "", &after);

    int cMoved = 0, cDeleted = 0;
    int64_t cbMoved = 0, cbDeleted = 0;
    for (const auto& [subject, place] : before) {
        auto found = after.find(subject);
        if (found == after.end()) {
            cDeleted++;
            cbDeleted += place.size;
        } else if (found->second.folder != place.folder) {
            cMoved++;
            cbMoved += place.size;
        }
    }
    // Every old item of the deep mailbox moved, the one 52 levels down included, into a
    // mirror of its nearest 50 levels; the store without Deleted Items kept its item.
    EXPECT_EQ(cMoved, 52);
    EXPECT_EQ(after["Old at 52"].folder, "/System Cleanup/Level 3/Level 4/Level 5/Level 6/Level 7/Level 8/Level 9/"
                                         "Level 10/Level 11/Level 12/Level 13/Level 14/Level 15/Level 16/Level 17/"
                                         "Level 18/Level 19/Level 20/Level 21/Level 22/Level 23/Level 24/Level 25/"
                                         "Level 26/Level 27/Level 28/Level 29/Level 30/Level 31/Level 32/Level 33/"
                                         "Level 34/Level 35/Level 36/Level 37/Level 38/Level 39/Level 40/Level 41/"
                                         "Level 42/Level 43/Level 44/Level 45/Level 46/Level 47/Level 48/Level 49/"
                                         "Level 50/Level 51/Level 52");
    EXPECT_EQ(after["Old kept"], before["Old kept"]);

    auto summary = Events();
    ASSERT_FALSE(summary.empty());
    std::string text;
    for (const AgentEvent& event : summary)
        if (event.text.starts_with("The Sorvane Agent has completed processing mailboxes")) text = event.text;
    char szCounts[256];
    snprintf(szCounts, sizeof(szCounts),
             "\r\nMailboxes processed:\t1\r\nNumber of msgs moved:\t%d\r\nSize of msgs moved:\t%.2f Kb\r\n"
             "Number of msgs deleted from Deleted Items folder:\t%d\r\nSize of msgs deleted from Deleted Items "
             "Folder:\t%.2f Kb.",
             cMoved, static_cast<double>(cbMoved) / 1024, cDeleted, static_cast<double>(cbDeleted) / 1024);
    EXPECT_TRUE(text.ends_with(szCounts)) << text << "\n" << szCounts;
}

// A configuration of a million empty elements is no configuration: the agent refuses it,
// and reading it costs a few times its size in all, as the kernel counts what the agent
// takes. Decoding it once cost some twenty times its size, most of it bookkeeping.
TEST_F(TarnwickEndToEnd, AConfigurationOfAMillionEmptyElementsIsRefusedAtAFewTimesItsSize)
{
    simhost::testing::RunOptions options;
    options.environment = {{"SIMHOST_DIR", m_dir.string()}};
    auto startOnce = [&] { return simhost::testing::run_program({TARNWICK_PATH, "NOTSERV", "Tarnwick"}, options); };
    std::ofstream(m_dir / "one.json") << R"(["x"])";
    Tool({"kestdata", "set", (m_dir / "one.json").string()});
    simhost::testing::release_free_memory();
    auto small = startOnce();

    std::size_t cbBlob = 0;
    {
        std::vector<SBinary> rgbin(1000000, SBinary{0, reinterpret_cast<LPBYTE>(&rgbin)});
        SPropValue empties{PROP_TAG(PT_MV_BINARY, 0x6800), 0, {}};
        empties.Value.MVbin = {static_cast<ULONG>(rgbin.size()), rgbin.data()};
        std::vector<uint8_t> blob = simhost::section_blob::encode(u"KestData", {&empties, 1});
        cbBlob = blob.size();
        std::ofstream(m_dir / "raw.bin", std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), blob.size());
    }
    Tool({"kestdata", "set", "--raw", (m_dir / "raw.bin").string()});
    simhost::testing::release_free_memory();
    auto large = startOnce();

    EXPECT_NE(large.exit_code, 0);
    std::vector<AgentEvent> events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2],
              cleanup_testing::Error("Invalid extension data. Please configure the Sorvane Agent."));
    EXPECT_EQ(events.back(), cleanup_testing::Error("Sorvane Agent's schedule failed to start."));
    if (simhost::testing::kResidentSizeIsTheProgramsOwn) {
        EXPECT_LE(large.max_resident_kb - small.max_resident_kb, 6 * static_cast<long>(cbBlob) / 1024)
            << small.max_resident_kb << " KB with a configuration of one value";
    }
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

TEST_F(TarnwickEndToEnd, FromAConsoleUnderAWindowManagerItsWindowIsAnIconAndClosingItStopsTheAgent)
{
    if (!simhost::testing::WindowManager::installed()) GTEST_SKIP() << "openbox is not installed";
    simhost::testing::PrivateDisplay display;
    simhost::testing::WindowManager windowManager(display);
    auto tarnwick = display.start({TARNWICK_PATH, "NOTSERV", "Tarnwick"}, {{}, {{"SIMHOST_DIR", m_dir.string()}}});
    // The window is minimized from its creation: the window manager keeps it as an icon.
    auto iconic = [&]() -> std::string {
        auto found = display.run({"xdotool", "search", "--name", "^Sorvane Agent$"}).out;
        std::string id = found.substr(0, found.find('\n'));
        if (id.empty()) return "";
        return display.run({"xprop", "-id", id, "WM_STATE"}).out.find("window state: Iconic") != std::string::npos ? id
                                                                                                                  : "";
    };
    const std::string window = display.poll("the agent's window as an icon", iconic, simhost::testing::kShowLimit,
                                            [&] { return tarnwick->ended(); });
    ASSERT_NE(window, "") << display.run({"xdotool", "search", "--name", "^Sorvane Agent$"}).out << tarnwick->errors();
    EXPECT_TRUE(display.run({"xdotool", "search", "--onlyvisible", "--name", "^Sorvane Agent$"}).out.empty())
        << "the minimized window is drawn on the screen";
    // One screenshot (more than no colour at once): openbox draws no icons, so the screen
    // stays empty.
    EXPECT_EQ(simhost::testing::screenshot_colours(display, "root", "agent-window-manager", 0), 1)
        << "something is drawn for the minimized window";
    ASSERT_TRUE(tarnwick->running()) << tarnwick->errors();

    ASSERT_TRUE(CloseByTitleBar(display.name(), window));
    auto result = tarnwick->wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<AgentEvent> events = Events();
    ASSERT_GE(events.size(), 2u) << testing::PrintToString(events);
    EXPECT_EQ(events[events.size() - 2], Information("Sorvane Agent is stopping."));
    EXPECT_EQ(events.back(), Information("Sorvane Agent Shutdown."));
}

TEST_F(TarnwickEndToEnd, FromAConsoleOnADisplayThatIsLostItStopsAsWhenItsWindowIsClosed)
{
    simhost::testing::PrivateDisplay display;
    auto tarnwick = display.start({TARNWICK_PATH, "NOTSERV", "Tarnwick"}, {{}, {{"SIMHOST_DIR", m_dir.string()}}});
    for (int i = 0; i < 1800 && tarnwick->running() &&
                    (Events().empty() || Events().back() != Information("Sorvane Agent started."));
         i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(tarnwick->running()) << tarnwick->errors();
    ASSERT_EQ(Events().back(), Information("Sorvane Agent started."));
    // Without a window manager nobody draws icons: the minimized window is not on the
    // screen, which stays empty.
    EXPECT_TRUE(display.run({"xdotool", "search", "--name", "^Sorvane Agent$"}).out.empty());
    display.screenshot(simhost::testing::screenshot_path("agent-no-window-manager"));
    auto colours = display.run({"identify", "-format", "%k", simhost::testing::screenshot_path("agent-no-window-manager").string()});
    EXPECT_EQ(colours.out, "1") << "something is drawn for the minimized window";

    kill(display.server_pid(), SIGKILL);
    auto result = tarnwick->wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
    std::vector<AgentEvent> events = Events();
    ASSERT_GE(events.size(), 2u) << testing::PrintToString(events);
    EXPECT_EQ(events[events.size() - 2], Information("Sorvane Agent is stopping."));
    EXPECT_EQ(events.back(), Information("Sorvane Agent Shutdown."));
}

}  // namespace
