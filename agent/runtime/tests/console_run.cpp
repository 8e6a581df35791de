#include "console_run.h"

#include <thread>

#include "simhost/kernel.h"
#include "simhost/user.h"
#include "simhost/winmain.h"

namespace {

// __argv points into these for as long as the process lives.
std::vector<std::string> g_arguments;
std::vector<char*> g_argv;
std::string g_commandLine;

}  // namespace

std::future<int> StartWinMain(const std::vector<std::string>& arguments)
{
    g_arguments = {"agent"};
    g_arguments.insert(g_arguments.end(), arguments.begin(), arguments.end());
    g_argv.clear();
    g_commandLine.clear();
    for (std::string& argument : g_arguments) g_argv.push_back(argument.data());
    g_argv.push_back(nullptr);
    for (const std::string& argument : arguments) g_commandLine += (g_commandLine.empty() ? "" : " ") + argument;
    __argc = static_cast<int>(g_arguments.size());
    __argv = g_argv.data();
    // Detached, so that a run that never ends fails its test instead of hanging it.
    std::promise<int> exitCode;
    std::future<int> run = exitCode.get_future();
    std::thread([exitCode = std::move(exitCode)]() mutable {
        exitCode.set_value(WinMain(GetModuleHandleA(nullptr), nullptr, g_commandLine.data(), SW_SHOWDEFAULT));
    }).detach();
    return run;
}

int ExitCodeWithin(std::future<int>& run, std::chrono::milliseconds limit)
{
    if (run.wait_for(limit) != std::future_status::ready) return -1;
    return run.get();
}
