// What the scheduler needs of the clock beyond its public face: when, in real time, a
// simulated instant arrives, and the count of timed waiters.
#pragma once

#include <chrono>
#include <optional>

#include "simhost/clock.h"

namespace simhost::clock_state {

// The real instant at which the simulated instant arrives; nullopt on the manual clock,
// where only advance() moves time (and wakes the waiters).
std::optional<std::chrono::steady_clock::time_point> real_deadline(clock::TimePoint simulated);
void count_timed_waiter(int delta);

// Counts the current thread among the timed waiters for its lifetime, when it waits with
// a time limit, so that tests on the manual clock can tell that the wait has begun.
class TimedWaiter {
public:
    explicit TimedWaiter(bool timed) : counted_(timed) { if (counted_) count_timed_waiter(+1); }
    ~TimedWaiter() { if (counted_) count_timed_waiter(-1); }
    TimedWaiter(const TimedWaiter&) = delete;
    TimedWaiter& operator=(const TimedWaiter&) = delete;

private:
    bool counted_;
};

}  // namespace simhost::clock_state
