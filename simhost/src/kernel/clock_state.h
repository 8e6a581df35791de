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

}  // namespace simhost::clock_state
