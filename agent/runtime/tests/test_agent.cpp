/*
 * Implements the agent callbacks that the runtime calls, with behaviour a test picks through
 * configure(), and records each call in order so tests can check the sequence or wait for a call.
 * All shared state sits under one mutex, and one condition variable is woken on every record and
 * on release(). That one variable serves both wait_for and the blocking points in start-up and in
 * the SignalsAndHangs worker. release() is one-way: once it has been called, every later blocking
 * point passes at once.
 */
#include "test_agent.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "agent_callbacks.h"
#include "service_entry.h"

namespace test_agent {
namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
Behaviour g_behaviour;
std::vector<std::string> g_calls;
StartupArguments g_startup;
bool g_released = false;

void record(const std::string& call)
{
    std::lock_guard guard(g_mutex);
    g_calls.push_back(call);
    // notify_all wakes every waiter, because waiters for different calls and the release waiters
    // all share this one condition variable.
    g_changed.notify_all();
}

Behaviour behaviour()
{
    std::lock_guard guard(g_mutex);
    return g_behaviour;
}

void wait_for_release()
{
    std::unique_lock held(g_mutex);
    // The predicate protects against spurious wake-ups and against wake-ups from record(), which
    // do not release anything.
    g_changed.wait(held, [] { return g_released; });
}

}  // namespace

void configure(const Behaviour& behaviour)
{
    std::lock_guard guard(g_mutex);
    g_behaviour = behaviour;
}

std::vector<std::string> calls()
{
    std::lock_guard guard(g_mutex);
    return g_calls;
}

bool wait_for(const std::string& call, std::chrono::milliseconds limit)
{
    std::unique_lock held(g_mutex);
    // A call recorded before the wait started counts too. At the limit the predicate is checked
    // once more, so a call that came just in time still gives true.
    return g_changed.wait_for(held, limit, [&] { return std::find(g_calls.begin(), g_calls.end(), call) != g_calls.end(); });
}

void release()
{
    std::lock_guard guard(g_mutex);
    g_released = true;
    g_changed.notify_all();
}

StartupArguments startup_arguments()
{
    std::lock_guard guard(g_mutex);
    return g_startup;
}

}  // namespace test_agent

HRESULT HrAgentStartup(HINSTANCE hInstance, HINSTANCE hPrevInstance, HWND hwndAgent, LPSTR lpszCmdLine)
{
    using namespace test_agent;
    char szServiceName[256];
    HrGetAgentServiceName(szServiceName);
    {
        std::lock_guard guard(g_mutex);
        // A null command line is stored as an empty string.
        g_startup = {hInstance, hPrevInstance, hwndAgent, lpszCmdLine != nullptr ? lpszCmdLine : "", szServiceName};
    }
    record("startup");
    Behaviour now = behaviour();
    // The block comes after "startup" has been recorded, so a test can wait for that call and then
    // check what happens while start-up is stuck.
    if (now.fStartupBlocks) wait_for_release();
    if (FAILED(now.hrStartup)) {
        // As the engine does: its own codes, then the stop.
        SetAgentExitCodes(5, 42);
        RequestAgentStop();
    }
    return now.hrStartup;
}

HRESULT HrAgentShutdown()
{
    test_agent::record("shutdown");
    return S_OK;
}

DWORD AgentWorkerThreadProc(LPVOID)
{
    using namespace test_agent;
    record("worker");
    Worker worker = behaviour().worker;
    // SignalsAtOnce and SignalsAndHangs set "done" before any stop. Any other kind reaches the
    // stop wait without having signalled.
    if (worker == Worker::SignalsAtOnce || worker == Worker::SignalsAndHangs) {
        HrSignalWorkerDone();
        record("worker signalled");
    }
    WaitForSingleObject(GetAgentStopEvent(), INFINITE);
    // SignalsOnStop sets "done" only after the stop event. NeverSignals never sets it, and in that
    // case only a test calling HrSignalWorkerDone ends the stop sequence's wait.
    if (worker == Worker::SignalsOnStop) {
        HrSignalWorkerDone();
        record("worker signalled");
    }
    // The hang comes after "done" is set, so the stop sequence stops waiting for "done" and waits
    // only for this thread to end.
    if (worker == Worker::SignalsAndHangs) wait_for_release();
    record("worker ends");
    return 0;
}
