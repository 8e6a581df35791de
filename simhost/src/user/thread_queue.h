// One thread's message queue: its posted messages, a pending quit and its thread timers.
// Timer messages are made when asked for, never stored, so a busy thread finds at most one.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "kernel/scheduler.h"
#include "simhost/clock.h"
#include "simhost/user.h"

namespace simhost::user {

// The window and message range that GetMessageA asks for; a null window and a 0..0 range take all.
struct MessageFilter {
    HWND window = nullptr;
    UINT first = 0;
    UINT last = 0;

    bool takes(HWND messageWindow, UINT message) const;
};

class ThreadQueue {
public:
    void post(const MSG& message);
    void post_quit(int exitCode);

    // The next message for the filter: the oldest posted one, else WM_QUIT (whatever the
    // filter) once a quit is pending, else WM_TIMER of the earliest timer due at `now`,
    // which is then due again one period after `now`.
    std::optional<MSG> take(const MessageFilter& filter, clock::TimePoint now, DWORD tickCount);
    bool has_message(const MessageFilter& filter, clock::TimePoint now) const;
    // When the earliest timer the filter takes falls due; no deadline without one.
    kernel::Deadline next_timer_due(const MessageFilter& filter) const;

    // Posted messages for a window that is gone are never delivered.
    void drop_messages_for(HWND window);

    bool has_timer(UINT_PTR id) const;
    // Starts the timer `id`, or restarts it with the new period and procedure.
    void set_timer(UINT_PTR id, clock::Duration period, TIMERPROC procedure, clock::TimePoint now);
    // False when no timer `id` exists.
    bool kill_timer(UINT_PTR id);
    // Whether `procedure` is the procedure of the live timer `id`.
    bool is_timer_procedure(UINT_PTR id, LPARAM procedure) const;

private:
    struct Timer {
        UINT_PTR id;
        clock::Duration period;
        clock::TimePoint due;
        TIMERPROC procedure;
    };

    // The index of the earliest timer the filter takes.
    std::optional<std::size_t> earliest_timer(const MessageFilter& filter) const;

    std::deque<MSG> posted_;
    std::optional<int> quit_code_;
    std::vector<Timer> timers_;
};

}  // namespace simhost::user
