// One lock and one condition for every waitable object of the process (events, threads,
// message queues, service controls). Any change that can end a wait notifies it, and a
// manual clock advance does too, so every wait re-checks its condition and its deadline
// against the simhost clock. Simple, and fast enough for the handful of threads a
// program runs.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "simhost/clock.h"

namespace simhost::kernel {

std::mutex& lock();
// Wakes every waiter; call with lock() held or not, after the state change.
void notify_all();

using Deadline = std::optional<clock::TimePoint>;  // nullopt: no time limit

// A deadline `milliseconds` from now on the simhost clock; INFINITE gives none.
Deadline deadline_after(uint32_t milliseconds);

// Waits with lock() held until `ready` returns true (true) or the deadline passes (false).
bool wait_until(std::unique_lock<std::mutex>& held, const Deadline& deadline, const std::function<bool()>& ready);

}  // namespace simhost::kernel
