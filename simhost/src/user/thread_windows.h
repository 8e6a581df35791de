// The end of a thread for windows and messages: a window lives only as long as the
// thread that created it, and so do the thread's queue and timers.
#pragma once

#include "simhost/wintypes.h"

namespace simhost::user {

// Forgets the thread's windows (no message is sent to them), its queue and its timers.
// Registered as a kernel thread-exit hook, so it runs as a thread made by CreateThread
// ends, before its handle is signalled; takes kernel::lock() itself.
void forget_thread(DWORD threadId);

}  // namespace simhost::user
