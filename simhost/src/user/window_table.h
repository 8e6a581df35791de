// The windows and thread message queues of the process. Everything here is guarded by
// kernel::lock(), the lock GetMessageA waits under, so a post and a wake-up are one step.
#pragma once

#include <string>
#include <vector>

#include "simhost/user.h"
#include "user/thread_queue.h"

namespace simhost::user {

struct Window {
    DWORD owner_thread = 0;
    WNDPROC procedure = nullptr;
    std::string class_name;
    std::string title;
    DWORD style = 0;
    int width = 0;  // as created; CW_USEDEFAULT lets the system choose
    int height = 0;
    bool visible = false;
    bool minimized = false;  // an icon: WS_MINIMIZE at creation, or a minimizing command
    bool being_destroyed = false;
    std::vector<int> show_commands;
    unsigned update_calls = 0;
};

// All with kernel::lock() held.
// The live window, or null for a destroyed or unknown handle.
Window* find_window(HWND window);
// A new handle, never one used before.
HWND add_window(Window window);
// Forgets the window and the messages posted to it.
void remove_window(HWND window);
// The thread's queue, made on first use.
ThreadQueue& queue_of(DWORD threadId);

// Calls the window procedure on its owner thread, without the lock. 0 with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone; a call from another thread
// (a cross-thread send) is not built and fails loudly.
LRESULT call_window_procedure(const char* call, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace simhost::user
