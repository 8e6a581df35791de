// A scenario in a process of its own ends at once, but what a sanitizer finds there still
// fails the test that ran it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "own_process.h"

namespace {

#if defined(__SANITIZE_THREAD__)
int g_unguarded = 0;

// Two threads write one variable with nothing to order them.
void ASanitizerFinding()
{
    std::thread other([] { g_unguarded = 1; });
    g_unguarded = 2;
    other.join();
}
#else
// A block whose only pointer is gone once this returns.
[[gnu::noinline]] void ASanitizerFinding()
{
    void* volatile block = std::malloc(64);
    static_cast<char*>(block)[0] = 1;
}
#endif

TEST(OwnProcess, ASanitizerFindingInTheProcessFailsTheTest)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only a sanitizer build has findings to pass on";
#endif
    EXPECT_NONFATAL_FAILURE(RunInOwnProcess(ASanitizerFinding), "");
}

}  // namespace
