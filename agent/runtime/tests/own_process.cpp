#include "own_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "simhost/process_end.h"

namespace {

// A death test's child reports nothing through gtest, so its failures are collected here
// and written to standard error, which the parent shows when the exit code is not 0.
[[noreturn]] void RunAndExit(const std::function<void()>& scenario)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        scenario();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed()) continue;
        failed = true;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                     result.message());
    }
    // Ending at once leaves the runtime's threads alone; a sanitizer's findings still fail the test.
    simhost::end_process_now(failed ? 1 : 0);
}

}  // namespace

void RunInOwnProcess(const std::function<void()>& scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(scenario), testing::ExitedWithCode(0), "");
}
