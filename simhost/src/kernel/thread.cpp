/*
 * Runs guest threads on std::thread and gives each a kernel object that becomes signalled when the
 * thread ends. CreateThread numbers the thread and puts its ThreadObject in the handle table. It
 * then starts a detached thread that runs the start routine, catches the ThreadExit that
 * ExitThread throws and runs the exit hooks. Finally, under kernel::lock(), it records the exit
 * code and wakes waiters. GetExitCodeThread reads that record under the same lock.
 */
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "common/unsupported_call.h"
#include "kernel/handle_table.h"
#include "kernel/scheduler.h"
#include "kernel/thread_exit_hooks.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"

namespace simhost::kernel {
namespace {

class ThreadObject final : public KernelObject {
public:
    explicit ThreadObject(DWORD id) : id(id) {}
    bool signalled() const override { return ended; }
    bool waitable() const override { return true; }

    const DWORD id;
    bool ended = false;           // guarded by kernel::lock()
    DWORD exitCode = STILL_ACTIVE;  // guarded by kernel::lock()
};

// Unwinds a thread's stack to its start routine, running destructors on the way.
struct ThreadExit {
    DWORD exitCode;
};

// Ids start at 0x100 and step by 4 (0x100, 0x104, 0x108). Threads that only ask GetCurrentThreadId
// for an id draw from this counter too.
std::atomic<DWORD> g_nextThreadId{0x100};
thread_local DWORD t_threadId = 0;
thread_local bool t_createdByCreateThread = false;

std::mutex g_hooksMutex;
std::vector<std::function<void(DWORD)>>& hooks()
{
    static std::vector<std::function<void(DWORD)>> all;
    return all;
}

}  // namespace

void add_thread_exit_hook(std::function<void(DWORD)> hook)
{
    std::lock_guard guard(g_hooksMutex);
    hooks().push_back(std::move(hook));
}

void run_thread_exit_hooks(DWORD threadId)
{
    std::vector<std::function<void(DWORD)>> toRun;
    {
        std::lock_guard guard(g_hooksMutex);
        // The hooks are copied under the mutex and run outside it, so a hook may call
        // add_thread_exit_hook without locking the mutex twice.
        toRun = hooks();
    }
    for (auto& hook : toRun) hook(threadId);
}

}  // namespace simhost::kernel

using simhost::kernel::ThreadExit;
using simhost::kernel::ThreadObject;

DWORD GetCurrentThreadId()
{
    using simhost::kernel::t_threadId;
    if (t_threadId == 0) t_threadId = simhost::kernel::g_nextThreadId.fetch_add(4);
    return t_threadId;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (auto fault = simhost::faults::take("CreateThread")) {
        SetLastError(fault->error);
        return nullptr;
    }
    if (startAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (stackSize != 0 || creationFlags != 0) {
        simhost::report_unsupported("CreateThread", "a stack size or creation flags");
        return nullptr;
    }
    // The handle exists before the thread starts. The lambda holds its own shared_ptr, so closing
    // the handle never frees the object under a running thread.
    auto thread = std::make_shared<ThreadObject>(simhost::kernel::g_nextThreadId.fetch_add(4));
    HANDLE handle = simhost::kernel::insert_handle(thread);
    if (threadId != nullptr) *threadId = thread->id;
    try {
        std::thread([thread, startAddress, parameter] {
            simhost::kernel::t_threadId = thread->id;
            simhost::kernel::t_createdByCreateThread = true;
            DWORD exitCode = 0;
            try {
                exitCode = startAddress(parameter);
            } catch (const ThreadExit& exit) {
                exitCode = exit.exitCode;
            }
            // Hooks run before ended is set, so a woken waiter finds the thread's per-thread state
            // already gone.
            simhost::kernel::run_thread_exit_hooks(thread->id);
            std::lock_guard held(simhost::kernel::lock());
            thread->ended = true;
            thread->exitCode = exitCode;
            simhost::kernel::notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws system_error when it cannot start a thread, so the handle made above
        // is closed.
        simhost::kernel::close_handle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return handle;
}

void ExitThread(DWORD exitCode)
{
    if (!simhost::kernel::t_createdByCreateThread) {
        // The main thread and simhost's own threads have no start routine to unwind to.
        simhost::report_unsupported("ExitThread", "a thread not made by CreateThread");
        std::abort();
    }
    throw ThreadExit{exitCode};
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto object = simhost::kernel::find_handle_as<ThreadObject>(thread);
    if (!object || exitCode == nullptr) {
        // A thread handle with a null out-pointer gives ERROR_INVALID_PARAMETER. Until the thread
        // ends, the code read is STILL_ACTIVE.
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard held(simhost::kernel::lock());
    *exitCode = object->exitCode;
    return TRUE;
}
