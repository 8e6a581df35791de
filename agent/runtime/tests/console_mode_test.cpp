// Console mode: the choice of mode from the command line, and the stop on Ctrl+C,
// Ctrl+Break and WM_CLOSE through the whole stop sequence.
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent_window.h"
#include "console_run.h"
#include "own_process.h"
#include "service_entry.h"
#include "service_host_state.h"
#include "simhost/faults.h"
#include "simhost/window_records.h"
#include "test_agent.h"

namespace {

using Calls = std::vector<std::string>;
const Calls kWholeRun = {"startup", "worker", "worker signalled", "worker ends", "shutdown"};

TEST(ConsoleMode, ArgumentsChooseTheModeAndTheServiceName)
{
    struct Case {
        std::vector<std::string> arguments;
        bool fAgentRuns;
        std::string serviceName;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {{"notserv", "D:\\Agents\\Tarnwick.exe"}, true, "Tarnwick"},
        {{"NotServ", "D:\\Agents\\Tarnwick.exe", "more"}, true, "Tarnwick"},
        {{"NOTSERV", longName}, true, std::string(255, 'n')},
        // Without NOTSERV first the program is a service, and the dispatcher fails.
        {{"Tarnwick", "NOTSERV"}, false, ""},
        {{}, false, ""},
        {{"NOTSERV"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " ... (" + std::to_string(c.arguments.size()) + ")");
        RunInOwnProcess([&] {
            auto run = StartWinMain(c.arguments);
            if (c.fAgentRuns) {
                ASSERT_TRUE(test_agent::wait_for("worker"));
                EXPECT_EQ(g_shs.fServiceMode, 0u);
                EXPECT_EQ(test_agent::startup_arguments().serviceName, c.serviceName);
                std::raise(SIGINT);
            }
            EXPECT_EQ(ExitCodeWithin(run), 0);
            EXPECT_EQ(test_agent::calls(), c.fAgentRuns ? kWholeRun : Calls{});
        });
    }
}

// Records which console events got past the agent's handler.
std::mutex g_seenMutex;
std::vector<DWORD> g_seen;
BOOL RecordingHandler(DWORD dwCtrlType)
{
    std::lock_guard guard(g_seenMutex);
    g_seen.push_back(dwCtrlType);
    return TRUE;
}

TEST(ConsoleMode, NotservAloneInstallsTheHandlerAndEndsWithZero)
{
    RunInOwnProcess([] {
        ASSERT_TRUE(SetConsoleCtrlHandler(RecordingHandler, TRUE));
        auto run = StartWinMain({"NOTSERV"});
        EXPECT_EQ(ExitCodeWithin(run), 0);
        EXPECT_TRUE(test_agent::calls().empty());
        EXPECT_EQ(g_shs.hStopEvent, nullptr);

        // The agent's handler, newer than ours, takes Ctrl+C and passes the close on.
        std::raise(SIGINT);
        std::raise(SIGHUP);
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard guard(g_seenMutex);
                if (!g_seen.empty()) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard guard(g_seenMutex);
        EXPECT_EQ(g_seen, std::vector<DWORD>{CTRL_CLOSE_EVENT});
    });
}

TEST(ConsoleMode, CtrlBreakAndWindowCloseStopLikeCtrlC)
{
    enum class Stop { Break, WindowClose };
    for (Stop stop : {Stop::Break, Stop::WindowClose}) {
        SCOPED_TRACE(stop == Stop::Break ? "Ctrl+Break" : "WM_CLOSE");
        RunInOwnProcess([&] {
            auto run = StartWinMain({"NOTSERV", "Sample"});
            ASSERT_TRUE(test_agent::wait_for("worker"));
            if (stop == Stop::Break) {
                std::raise(SIGQUIT);
            } else {
                ASSERT_TRUE(PostMessageA(test_agent::startup_arguments().hwndAgent, WM_CLOSE, 0, 0));
            }
            EXPECT_EQ(ExitCodeWithin(run), 0);
            EXPECT_EQ(test_agent::calls(), kWholeRun);
        });
    }
}

TEST(ConsoleMode, OnlyCtrlCAndCtrlBreakAreTaken)
{
    RunInOwnProcess([] {
        EXPECT_TRUE(AgentConsoleCtrlHandler(CTRL_C_EVENT));
        EXPECT_TRUE(AgentConsoleCtrlHandler(CTRL_BREAK_EVENT));
        EXPECT_FALSE(AgentConsoleCtrlHandler(CTRL_CLOSE_EVENT));
        EXPECT_FALSE(AgentConsoleCtrlHandler(5));  // logoff
    });
}

TEST(ConsoleMode, StartupGetsTheWinMainArgumentsAndTheShownWindow)
{
    RunInOwnProcess([] {
        auto run = StartWinMain({"NOTSERV", "Sample", "extra"});
        ASSERT_TRUE(test_agent::wait_for("worker"));
        test_agent::StartupArguments startup = test_agent::startup_arguments();
        EXPECT_EQ(startup.hInstance, GetModuleHandleA(nullptr));
        EXPECT_EQ(startup.hPrevInstance, nullptr);
        EXPECT_EQ(startup.commandLine, "NOTSERV Sample extra");
        auto window = simhost::user::window_record(startup.hwndAgent);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->class_name, "Sorvane Agent");
        EXPECT_EQ(window->title, "Sorvane Agent");
        EXPECT_EQ(window->style, WS_POPUP | WS_VISIBLE | WS_MINIMIZE | WS_SYSMENU);
        // A console run shows the window with WinMain's show command.
        EXPECT_EQ(window->show_commands, std::vector<int>{SW_SHOWDEFAULT});
        EXPECT_EQ(window->update_calls, 1u);
        // The show command would restore it, but the window refuses and stays an icon.
        EXPECT_TRUE(window->minimized);
        // Restoring the icon is refused.
        EXPECT_EQ(AgentWndProc(startup.hwndAgent, WM_QUERYOPEN, 0, 0), 0);
        std::raise(SIGINT);
        EXPECT_EQ(ExitCodeWithin(run), 0);
    });
}

// The queue failing (GetMessageA giving -1) ends the loop instead of spinning on it, runs
// the whole stop sequence and ends with an exit code that says the agent failed.
TEST(ConsoleMode, FailedGetMessageStopsTheAgentAndSaysSo)
{
    RunInOwnProcess([] {
        simhost::faults::inject("GetMessageA");
        auto run = StartWinMain({"NOTSERV", "Sample"});
        EXPECT_EQ(ExitCodeWithin(run), static_cast<int>(ERROR_SERVICE_LOGON_FAILED));
        EXPECT_EQ(test_agent::calls(), kWholeRun);
    });
}

}  // namespace
