// A display that refuses the first connection (its server resetting as its last client
// leaves) is tried again for a short while before the program decides that there is none.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <vector>

#include "display/retry.h"

namespace {

using std::chrono::milliseconds;
using simhost::display::try_for_a_while;

struct RetryCase {
    const char* what;
    int failuresFirst;  // attempts that fail before one succeeds
    bool succeeds;
    int attempts;
    std::vector<milliseconds> pauses;
};

TEST(DisplayRetry, TriesAgainWithGrowingPausesUntilItsPatienceIsSpent)
{
    const std::vector<RetryCase> cases = {
        {"the first attempt succeeds", 0, true, 1, {}},
        {"refused twice, then opened", 2, true, 3, {milliseconds(10), milliseconds(20)}},
        {"never opens: two seconds of pauses at most 250 ms apart",
         1000,
         false,
         13,
         {milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(80), milliseconds(160), milliseconds(250),
          milliseconds(250), milliseconds(250), milliseconds(250), milliseconds(250), milliseconds(250),
          milliseconds(190)}},
    };
    for (const auto& retry : cases) {
        SCOPED_TRACE(retry.what);
        int attempts = 0;
        std::vector<milliseconds> pauses;
        bool succeeded = try_for_a_while([&] { return ++attempts > retry.failuresFirst; }, milliseconds(2000),
                                         [&](milliseconds pause) { pauses.push_back(pause); });
        EXPECT_EQ(succeeded, retry.succeeds);
        EXPECT_EQ(attempts, retry.attempts);
        EXPECT_EQ(pauses, retry.pauses);
        EXPECT_LE(std::accumulate(pauses.begin(), pauses.end(), milliseconds(0)), milliseconds(2000));
    }
}

}  // namespace
