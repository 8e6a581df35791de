// Other areas keep per-thread state (a thread's windows, queue and timers) that must go
// when the thread ends; they register a hook here at start-up.
#pragma once

#include <functional>

#include "simhost/wintypes.h"

namespace simhost::kernel {

void add_thread_exit_hook(std::function<void(DWORD threadId)> hook);
// Runs every hook for the ending thread, on that thread.
void run_thread_exit_hooks(DWORD threadId);

}  // namespace simhost::kernel
