// Thread timers: SetTimer and KillTimer without a window.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "kernel/scheduler.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/user.h"
#include "common/unsupported_call.h"
#include "user/window_table.h"

using namespace simhost;
using namespace simhost::user;

namespace {

// The platform's bounds on a timer period.
constexpr UINT shortest_period_ms = 10;
constexpr UINT longest_period_ms = 0x7FFFFFFF;

// Thread timer identifiers are unique in the process and never 0.
UINT_PTR next_timer_id = 1;  // guarded by kernel::lock()

}  // namespace

// SetTimer: for a null window, a thread timer of the calling thread, due every `elapse` ms
// of simhost clock time (kept within 10 ms .. 0x7FFFFFFF ms); its WM_TIMER carries the id
// in wParam and the TIMERPROC in lParam. When `idEvent` names a live timer of this thread,
// that timer starts over with the new period and procedure and keeps its id; otherwise a
// new id is returned. A WM_TIMER is made only when the queue is idle and the timer is due;
// periods missed while the thread was busy are not queued up. Window timers are not built.
// An injected fault gives 0 with its last error, and no timer.
UINT_PTR SetTimer(HWND window, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc)
{
    if (auto fault = faults::take("SetTimer")) {
        SetLastError(fault->error);
        return 0;
    }
    if (window != nullptr) {
        report_unsupported("SetTimer", "a timer of a window");
        return 0;
    }
    const auto period = std::chrono::milliseconds(std::clamp(elapse, shortest_period_ms, longest_period_ms));
    std::scoped_lock held(kernel::lock());
    ThreadQueue& queue = queue_of(GetCurrentThreadId());
    const UINT_PTR id = idEvent != 0 && queue.has_timer(idEvent) ? idEvent : next_timer_id++;
    queue.set_timer(id, period, timerProc, clock::now());
    return id;
}

// KillTimer: stops the calling thread's timer; TRUE when it existed, FALSE with
// ERROR_INVALID_PARAMETER otherwise. Window timers are not built.
BOOL KillTimer(HWND window, UINT_PTR idEvent)
{
    if (window != nullptr) {
        report_unsupported("KillTimer", "a timer of a window");
        return FALSE;
    }
    std::scoped_lock held(kernel::lock());
    if (!queue_of(GetCurrentThreadId()).kill_timer(idEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
