/*
 * Keeps one process-wide clock that reads one of three times: real system time, a virtual time
 * running at a rate from a steady-clock anchor, or a manual time moved only by advance. now(),
 * real_deadline and each explicit choice first adopt the machine's virtual clock setting, once per
 * process, unless a clock was already chosen. Choosing or advancing the clock notifies the
 * scheduler's waiters under kernel::lock() so they recompute their deadlines, which real_deadline
 * turns from simulated into steady time. Counters of timed waiters let tests wait until a thread
 * has begun a timed wait.
 */
#include "simhost/clock.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include "kernel/clock_state.h"
#include "kernel/scheduler.h"
#include "machine/machine_directory.h"

namespace simhost::clock {
namespace {

enum class Mode { Real, Virtual, Manual };

struct State {
    Mode mode = Mode::Real;
    TimePoint simulated_start{};                         // virtual: the time at steady_start
    std::chrono::steady_clock::time_point steady_start{};
    double rate = 1.0;
    TimePoint manual_now{};
};

std::mutex g_mutex;  // a leaf lock: taken alone or inside kernel::lock(), never the other way
State g_state;
std::once_flag g_machineChecked;
// The timed waiters now waiting, and the running total that ever began a timed wait; only
// count_timed_waiter changes them.
std::atomic<std::size_t> g_timedWaiters{0};
std::atomic<std::size_t> g_timedWaitsBegun{0};

TimePoint real_now()
{
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

// A machine with a virtual clock governs every process on it, unless a test has already
// chosen a clock of its own.
bool g_explicitChoice = false;

void adopt_machine_clock()
{
    std::call_once(g_machineChecked, [] {
        auto setting = machine::virtual_clock_setting();
        if (!setting) return;
        std::lock_guard guard(g_mutex);
        if (g_explicitChoice) return;
        // The machine's clock is projected to the present: 10 s of real time since its anchor at
        // rate 2 puts simulated time 20 s past simulated_at_anchor.
        auto realElapsed = std::chrono::system_clock::now() - setting->real_anchor;
        auto simulatedElapsed = std::chrono::duration_cast<Duration>(realElapsed * setting->rate);
        g_state = State{Mode::Virtual, setting->simulated_at_anchor + simulatedElapsed,
                        std::chrono::steady_clock::now(), setting->rate, {}};
    });
}

void choose(const State& state)
{
    // Adopting first means a later machine check cannot overwrite this explicit choice.
    adopt_machine_clock();
    {
        std::lock_guard guard(g_mutex);
        g_explicitChoice = true;
        g_state = state;
    }
    // g_mutex is already released here, keeping it a leaf lock; the notify wakes waiters so they
    // recompute their deadlines against the new clock.
    std::lock_guard held(kernel::lock());
    kernel::notify_all();
}

}  // namespace

TimePoint now()
{
    adopt_machine_clock();
    std::lock_guard guard(g_mutex);
    switch (g_state.mode) {
    case Mode::Manual:
        return g_state.manual_now;
    case Mode::Virtual: {
        auto realElapsed = std::chrono::steady_clock::now() - g_state.steady_start;
        // At rate 2, 3 s of steady time since the anchor gives simulated_start plus 6 s.
        return g_state.simulated_start + std::chrono::duration_cast<Duration>(realElapsed * g_state.rate);
    }
    case Mode::Real:
        break;
    }
    return real_now();
}

void use_real()
{
    choose(State{});
}

void use_virtual(TimePoint start, double rate)
{
    // A rate of zero or less falls back to 1.0, and simulated time runs from `start` beginning at
    // this moment.
    choose(State{Mode::Virtual, start, std::chrono::steady_clock::now(), rate > 0 ? rate : 1.0, {}});
}

void use_manual(TimePoint start)
{
    choose(State{Mode::Manual, {}, {}, 1.0, start});
}

void advance(Duration by)
{
    {
        std::lock_guard guard(g_mutex);
        g_state.manual_now += by;
    }
    // Taking the scheduler lock orders this move after any waiter's deadline check.
    std::lock_guard held(kernel::lock());
    kernel::notify_all();
}

std::size_t timed_waiters()
{
    return g_timedWaiters.load();
}

std::size_t timed_waits_begun()
{
    return g_timedWaitsBegun.load();
}

bool wait_for_timed_waiters(std::size_t count, std::chrono::milliseconds limit)
{
    auto giveUp = std::chrono::steady_clock::now() + limit;
    // Polls every 200 microseconds; a zero limit only answers whether the count is already
    // reached.
    while (g_timedWaiters.load() < count) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

LocalTime to_local(TimePoint time)
{
    auto sinceEpoch = time.time_since_epoch();
    // floor keeps the milliseconds non-negative before the epoch: -1.5 s gives -2 s and 500 ms.
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds);
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    localtime_r(&whole, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec,  static_cast<int>(millis.count())};
}

TimePoint from_local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // -1 lets mktime decide daylight saving for the given local time.
    parts.tm_isdst = -1;
    std::time_t whole = std::mktime(&parts);
    return TimePoint(std::chrono::seconds(whole));
}

}  // namespace simhost::clock

namespace simhost::clock_state {

std::optional<std::chrono::steady_clock::time_point> real_deadline(clock::TimePoint simulated)
{
    using namespace simhost::clock;
    adopt_machine_clock();
    std::lock_guard guard(g_mutex);
    switch (g_state.mode) {
    case Mode::Manual:
        return std::nullopt;
    case Mode::Virtual: {
        auto simulatedAhead = simulated - g_state.simulated_start;
        // The inverse of now(): at rate 2, an instant 10 s past simulated_start arrives 5 s of
        // steady time after steady_start.
        return g_state.steady_start +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(simulatedAhead / g_state.rate);
    }
    case Mode::Real:
        break;
    }
    // An instant already past gives a steady time in the past, so a wait on it ends at once.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(simulated - real_now());
}

void count_timed_waiter(int delta)
{
    // Only increases raise the begun total, so it never falls while the current count goes back
    // down.
    if (delta > 0) clock::g_timedWaitsBegun += static_cast<std::size_t>(delta);
    clock::g_timedWaiters += delta;
}

}  // namespace simhost::clock_state
