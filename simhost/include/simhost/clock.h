// The simhost clock: every platform time read, wait time-out, Sleep and timer goes
// through it. Real by default; a machine may set a virtual clock (start and rate, read
// when the process first asks for the time); tests may switch to a manual clock that
// moves only when told to.
#pragma once

#include <chrono>
#include <cstddef>

namespace simhost::clock {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

// The current simulated UTC time.
TimePoint now();

// Use the real clock from now on.
void use_real();
// Virtual clock: `start` now, then `rate` simulated seconds per real second.
void use_virtual(TimePoint start, double rate);
// Manual clock standing at `start`; it moves only through advance().
void use_manual(TimePoint start);
// Moves the manual clock forward and wakes every timed wait that falls due.
void advance(Duration by);

// Number of threads currently blocked in a wait with a time-out (Sleep, a timed
// WaitForSingleObject, GetMessageA with a timer pending). Tests on the manual clock wait
// for the waiters they expect before they advance the clock.
std::size_t timed_waiters();
// Number of timed waits begun since the process started, so a test can tell a new wait
// from one it has already let pass.
std::size_t timed_waits_begun();
// Blocks (in real time, at most `limit`) until at least `count` timed waiters exist.
bool wait_for_timed_waiters(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Local time of a simulated instant in the machine's time zone (TZ).
struct LocalTime {
    int year, month, day, day_of_week, hour, minute, second, millisecond;
};
LocalTime to_local(TimePoint time);
// A local date and time of the machine's time zone as a simulated instant.
TimePoint from_local(int year, int month, int day, int hour, int minute, int second);

}  // namespace simhost::clock
