/*
 * Holds the process's windows and per-thread message queues in one table created on first use. At
 * that point forget_thread is registered to clear a thread's windows and queue when the thread
 * ends. Lookups and changes here take no lock of their own; the shown callers hold kernel::lock(),
 * and the functions that call out to window procedures or the display release it first.
 */
#include "user/window_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

#include "kernel/scheduler.h"
#include "kernel/thread_exit_hooks.h"
#include "simhost/kernel.h"
#include "simhost/window_records.h"
#include "user/drawn_windows.h"
#include "user/thread_windows.h"
#include "common/unsupported_call.h"

namespace simhost::user {
namespace {

// Window handles count up from here and are never reused, so a stale handle stays invalid.
constexpr uintptr_t first_window_value = 0x10000;

struct WindowTable {
    // Keyed by handle value. Since values only grow, map order is creation order.
    std::map<uintptr_t, Window> windows;  // ordered by age
    uintptr_t next_window_value = first_window_value;
    // References handed out by queue_of stay valid as more threads get queues.
    std::unordered_map<DWORD, ThreadQueue> queues;  // element references survive rehashing
};

WindowTable& table()
{
    // Made on the first window or queue, which is also when a thread's end starts to matter.
    static WindowTable instance = [] {
        // Runs once, inside the static's initialization, so the hook is added only once.
        kernel::add_thread_exit_hook(forget_thread);
        return WindowTable{};
    }();
    return instance;
}

uintptr_t value_of(HWND window) { return reinterpret_cast<uintptr_t>(window); }

bool same_name(std::string_view first, std::string_view second)
{
    return std::ranges::equal(first, second, [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

Window* find_window(HWND window)
{
    auto& windows = table().windows;
    const auto found = windows.find(value_of(window));
    return found == windows.end() ? nullptr : &found->second;
}

HWND add_window(Window window)
{
    auto& state = table();
    // The first window gets 0x10000, the next 0x10001, and values are not reused.
    const uintptr_t value = state.next_window_value++;
    state.windows.emplace(value, std::move(window));
    return reinterpret_cast<HWND>(value);
}

void remove_window(HWND window)
{
    auto& state = table();
    const auto found = state.windows.find(value_of(window));
    if (found == state.windows.end()) return;
    // Posted messages for the window are dropped from its owner's queue, so GetMessageA does not
    // return a handle that is gone.
    if (const auto queue = state.queues.find(found->second.owner_thread); queue != state.queues.end())
        queue->second.drop_messages_for(window);
    state.windows.erase(found);
}

// operator[] creates an empty queue for a thread seen for the first time.
ThreadQueue& queue_of(DWORD threadId) { return table().queues[threadId]; }

LRESULT call_window_procedure(const char* call, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = nullptr;
    {
        std::scoped_lock held(kernel::lock());
        const Window* target = find_window(window);
        if (target == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A window procedure is called directly only on its owner thread.
        if (target->owner_thread != GetCurrentThreadId()) {
            simhost::report_unsupported(call, "a message to a window of another thread");
            return 0;
        }
        procedure = target->procedure;
    }
    // The procedure was copied under the lock and is called after the lock is released, so it runs
    // without kernel::lock() held.
    return procedure(window, message, wParam, lParam);
}

void forget_thread(DWORD threadId)
{
    // Handles are collected under the lock and withdrawn from the display after it is released,
    // since the display's thread posts messages under it.
    std::vector<HWND> gone;
    {
        std::scoped_lock held(kernel::lock());
        auto& state = table();
        std::erase_if(state.windows, [&](const auto& entry) {
            if (entry.second.owner_thread != threadId) return false;
            gone.push_back(reinterpret_cast<HWND>(entry.first));
            return true;
        });
        // Erasing the queue discards its posted messages, pending quit and timers together.
        state.queues.erase(threadId);
    }
    for (HWND window : gone) withdraw_drawn_window(window);
}

std::optional<WindowRecord> window_record(HWND window)
{
    std::scoped_lock held(kernel::lock());
    const Window* found = find_window(window);
    if (found == nullptr) return std::nullopt;
    return WindowRecord{found->class_name, found->title,     found->style,         found->owner_thread,
                        found->visible,    found->minimized, found->show_commands, found->update_calls};
}

std::vector<HWND> windows_of_class(std::string_view className)
{
    std::scoped_lock held(kernel::lock());
    std::vector<HWND> result;
    for (const auto& [value, window] : table().windows) {
        // Compares names without regard to case, so "MyClass" matches windows of "MYCLASS".
        if (same_name(window.class_name, className)) result.push_back(reinterpret_cast<HWND>(value));
    }
    return result;
}

}  // namespace simhost::user
