// Trying something that may fail for a moment (a display whose server is resetting) again
// for a short while before deciding that it fails.
#pragma once

#include <chrono>
#include <functional>

namespace simhost::display {

// Tries `attempt` at once and again after pauses that start at 10 ms and double up to
// 250 ms, until it succeeds or the pauses add up to `patience`. `pause` waits that long.
// True when an attempt succeeded.
bool try_for_a_while(const std::function<bool()>& attempt, std::chrono::milliseconds patience,
                     const std::function<void(std::chrono::milliseconds)>& pause);

}  // namespace simhost::display
