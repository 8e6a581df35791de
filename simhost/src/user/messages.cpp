// Posting, waiting for and dispatching messages of the per-thread queues.
#include <mutex>

#include "kernel/scheduler.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/user.h"
#include "user/window_table.h"

using namespace simhost;
using namespace simhost::user;

// GetMessageA: the calling thread's next message (see ThreadQueue::take for the order),
// waiting under the scheduler until one comes or a timer falls due on the simhost clock.
// >0 for a message, 0 for WM_QUIT (its exit code in wParam); -1 with ERROR_INVALID_PARAMETER
// without a MSG, -1 with ERROR_INVALID_WINDOW_HANDLE when the window filter names no live
// window of this thread.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (auto fault = simhost::faults::take("GetMessageA")) {
        SetLastError(fault->error);
        return -1;
    }
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const MessageFilter filter{window, filterMin, filterMax};
    const DWORD me = GetCurrentThreadId();
    std::unique_lock held(kernel::lock());
    // Only the owner can destroy its window, so the filter stays valid while this thread waits.
    if (window != nullptr) {
        const Window* target = find_window(window);
        if (target == nullptr || target->owner_thread != me) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
    }
    ThreadQueue& queue = queue_of(me);
    for (;;) {
        if (const auto next = queue.take(filter, clock::now(), GetTickCount())) {
            *message = *next;
            return next->message == WM_QUIT ? FALSE : TRUE;
        }
        kernel::wait_until(held, queue.next_timer_due(filter),
                           [&] { return queue.has_message(filter, clock::now()); });
    }
}

// TranslateMessage: there is no keyboard, so no message is ever translated: FALSE.
BOOL TranslateMessage(const MSG* message) { return FALSE; }

// DispatchMessageA: for a WM_TIMER whose lParam is the procedure of a live thread timer of
// the calling thread, calls it with (window, WM_TIMER, timer id, tick count) and gives 0;
// any other message with a window gets that window procedure's result; 0 without one.
// A TIMERPROC is only ever called when SetTimer registered it, so a posted WM_TIMER
// cannot make this thread jump to an arbitrary address.
LRESULT DispatchMessageA(const MSG* message)
{
    if (message == nullptr) return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        bool registered = false;
        {
            std::scoped_lock held(kernel::lock());
            registered = queue_of(GetCurrentThreadId()).is_timer_procedure(message->wParam, message->lParam);
        }
        if (registered) {
            const auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
            procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
            return 0;
        }
    }
    if (message->hwnd == nullptr) return 0;
    return call_window_procedure("DispatchMessageA", message->hwnd, message->message, message->wParam, message->lParam);
}

// PostMessageA: queues the message for the window's owner thread and wakes it; a null
// window posts to the calling thread's own queue. TRUE; FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MSG posted{window, message, wParam, lParam, GetTickCount(), {}};
    {
        std::scoped_lock held(kernel::lock());
        DWORD owner = GetCurrentThreadId();
        if (window != nullptr) {
            const Window* target = find_window(window);
            if (target == nullptr) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            owner = target->owner_thread;
        }
        queue_of(owner).post(posted);
    }
    kernel::notify_all();
    return TRUE;
}

// PostQuitMessage: the calling thread's GetMessageA gives WM_QUIT with this exit code
// once no posted message waits.
void PostQuitMessage(int exitCode)
{
    std::scoped_lock held(kernel::lock());
    queue_of(GetCurrentThreadId()).post_quit(exitCode);
}
