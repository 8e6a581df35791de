/*
 * Runs a caller's attempt again and again, with pauses that grow, until it succeeds or the time
 * spent pausing reaches the patience.
 */
#include "display/retry.h"

#include <algorithm>

namespace simhost::display {

bool try_for_a_while(const std::function<bool()>& attempt, std::chrono::milliseconds patience,
                     const std::function<void(std::chrono::milliseconds)>& pause)
{
    constexpr std::chrono::milliseconds kFirstPause{10};
    constexpr std::chrono::milliseconds kLongestPause{250};
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds next = kFirstPause;
    for (;;) {
        if (attempt()) return true;
        if (waited >= patience) return false;
        // The last pause is cut to what patience leaves. With 100 ms, attempts come at 0, 10, 30,
        // 70 and 100 ms; with 0 ms there is only one attempt.
        auto step = std::min(next, patience - waited);
        pause(step);
        waited += step;
        next = std::min(next * 2, kLongestPause);
    }
}

}  // namespace simhost::display
