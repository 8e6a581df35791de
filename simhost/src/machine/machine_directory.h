// Where the machine of this process lives: SIMHOST_DIR, when set.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "simhost/clock.h"

namespace simhost::machine {

// The machine directory named by SIMHOST_DIR, or nullopt when the variable is unset. A
// machine that another user could change (see machine_trust_problem) ends the process with
// exit code 1 and the reason on standard error: nothing of it is used.
std::optional<std::filesystem::path> directory();

// A virtual clock set on the machine (`simhost clock set`): at real instant `real_anchor`
// the simulated time was `simulated_at_anchor`, and it runs at `rate` from there.
struct VirtualClockSetting {
    clock::TimePoint simulated_at_anchor;
    std::chrono::system_clock::time_point real_anchor;
    double rate = 1.0;
};
// The machine's virtual clock, or nullopt when there is no machine or it runs on real time.
std::optional<VirtualClockSetting> virtual_clock_setting();

}  // namespace simhost::machine
