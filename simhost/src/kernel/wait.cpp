/*
 * Waits on kernel objects and sleeps through kernel::wait_until under kernel::lock(), which
 * returns once the predicate holds or the deadline passes.
 */
#include "kernel/blocking.h"
#include "kernel/handle_table.h"
#include "kernel/scheduler.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (auto fault = simhost::faults::take("WaitForSingleObject")) {
        DWORD result = fault->result ? static_cast<DWORD>(*fault->result) : WAIT_FAILED;
        if (result == WAIT_FAILED) SetLastError(fault->error);
        return result;
    }
    auto object = simhost::kernel::find_handle(handle);
    if (!object || !object->waitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // An object that waits by its own means answers here and skips the shared wait.
    if (auto result = object->wait_by_itself(milliseconds)) return *result;
    if (milliseconds != 0) {
        bool ready = false;
        {
            std::lock_guard looking(simhost::kernel::lock());
            ready = object->signalled();
        }
        // before_blocking runs only for a wait that would block, and outside the lock. A zero
        // timeout just polls once below.
        if (!ready) simhost::kernel::before_blocking();
    }
    std::unique_lock held(simhost::kernel::lock());
    if (!simhost::kernel::wait_until(held, simhost::kernel::deadline_after(milliseconds),
                                     [&] { return object->signalled(); })) {
        return WAIT_TIMEOUT;
    }
    // This is still under the lock in which the predicate held, so no other waiter can take the
    // object before acquired().
    object->acquired();
    return WAIT_OBJECT_0;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds != 0) simhost::kernel::before_blocking();
    std::unique_lock held(simhost::kernel::lock());
    simhost::kernel::wait_until(held, simhost::kernel::deadline_after(milliseconds), [] { return false; });
}
