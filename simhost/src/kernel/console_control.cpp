#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "simhost/kernel.h"

// Signals arrive on whatever thread the system picks; the handler only writes the signal
// number into a pipe, and a thread of our own calls the console handlers, as the
// platform runs them on a thread it creates for the event.

namespace {

std::mutex g_mutex;
std::vector<PHANDLER_ROUTINE> g_handlers;
int g_pipe[2] = {-1, -1};

void on_signal(int signalNumber)
{
    unsigned char value = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] auto written = ::write(g_pipe[1], &value, 1);
}

DWORD control_type_of(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return CTRL_C_EVENT;
    case SIGQUIT:
        return CTRL_BREAK_EVENT;
    default:
        return CTRL_CLOSE_EVENT;
    }
}

void deliver(int signalNumber)
{
    std::vector<PHANDLER_ROUTINE> handlers;
    {
        std::lock_guard guard(g_mutex);
        handlers.assign(g_handlers.rbegin(), g_handlers.rend());
    }
    DWORD controlType = control_type_of(signalNumber);
    for (PHANDLER_ROUTINE handler : handlers) {
        if (handler(controlType)) return;
    }
    // No handler took the event: the system's default ends the process, as the signal would.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

bool install_signal_thread()
{
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaction(signalNumber, &action, nullptr);
    std::thread([] {
        unsigned char value = 0;
        while (::read(g_pipe[0], &value, 1) == 1) deliver(value);
    }).detach();
    return true;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add)
{
    if (handler == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const bool installed = install_signal_thread();
    if (!installed) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::lock_guard guard(g_mutex);
    if (add) {
        g_handlers.push_back(handler);
        return TRUE;
    }
    for (auto it = g_handlers.rbegin(); it != g_handlers.rend(); ++it) {
        if (*it == handler) {
            g_handlers.erase(std::next(it).base());
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
