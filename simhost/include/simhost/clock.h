// The simhost clock: every platform time read, wait time-out, Sleep and timer goes
// through it. Real by default; a machine may set a virtual clock (start and rate, read
// when the process first asks for the time); tests may switch to a manual clock that
// moves only when told to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace simhost::clock {

// The platform's own tick: 100 ns. Counted in 64 bits from 1970 it reaches every file time
// the platform has (1601 to 30828), where nanoseconds would wrap past 2262 and before 1678.
using Duration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

// 1601-01-01 (a file time of 0) to 1970-01-01, in ticks.
inline constexpr int64_t kFileTimeTicksBefore1970 = 116'444'736'000'000'000;
// The first and last instants a platform file time can hold.
inline constexpr TimePoint kEarliest{Duration{-kFileTimeTicksBefore1970}};
inline constexpr TimePoint kLatest{Duration{INT64_MAX - kFileTimeTicksBefore1970}};
inline constexpr bool in_platform_range(TimePoint time)
{
    return time >= kEarliest && time <= kLatest;
}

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
