// Runs work that sleeps on the simhost clock on a thread of its own, while the manual clock
// moves on by one step for each wait the work begins.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "simhost/clock.h"

namespace orskel_test {

inline void RunOnManualClock(const std::function<void()>& work, simhost::clock::Duration step)
{
    std::atomic<bool> done = false;
    std::size_t waitsPassed = simhost::clock::timed_waits_begun();
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) {
        // A wait not yet let pass is going on: move the clock past it, once.
        std::size_t begun = simhost::clock::timed_waits_begun();
        if (begun > waitsPassed && simhost::clock::timed_waiters() > 0) {
            waitsPassed = begun;
            simhost::clock::advance(step);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    worker.join();
}

}  // namespace orskel_test
