/*
 * Shares one mutex and one condition variable among every wait in the process. wait_until
 * re-checks the caller's condition and the simhost clock after each wake-up.
 */
#include "kernel/scheduler.h"

#include "kernel/clock_state.h"
#include "simhost/kernel.h"

namespace simhost::kernel {
namespace {

// Never destroyed: threads that watch started programs may still signal while the
// process exits.
std::condition_variable& g_changed = *new std::condition_variable;

}  // namespace

std::mutex& lock()
{
    // Built on the first call, so the lock exists before any wait uses it.
    static std::mutex theLock;
    return theLock;
}

void notify_all()
{
    g_changed.notify_all();
}

Deadline deadline_after(uint32_t milliseconds)
{
    if (milliseconds == INFINITE) return std::nullopt;
    return clock::now() + std::chrono::milliseconds(milliseconds);
}

bool wait_until(std::unique_lock<std::mutex>& held, const Deadline& deadline, const std::function<bool()>& ready)
{
    // The condition is tried before the deadline, so an object that is already ready succeeds even
    // with a zero timeout.
    if (ready()) return true;
    if (deadline && clock::now() >= *deadline) return false;

    clock_state::TimedWaiter waiter(deadline.has_value());

    for (;;) {
        if (!deadline) {
            g_changed.wait(held);
        } else if (auto realDeadline = clock_state::real_deadline(*deadline)) {
            g_changed.wait_until(held, *realDeadline);
        } else {
            g_changed.wait(held);  // manual clock: advance() wakes us
        }
        // Every wake-up, whether spurious or for another object, loops back to re-check both the
        // condition and the deadline.
        if (ready()) return true;
        if (deadline && clock::now() >= *deadline) return false;
    }
}

}  // namespace simhost::kernel
