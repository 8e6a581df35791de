// Mutexes: ownership, re-entrance, abandonment, and one named mutex across processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "simhost/clock.h"
#include "simhost/mutex.h"
#include "simhost/process_end.h"
#include "temp_machine.h"

namespace {

constexpr char kChildDirVariable[] = "SIMHOST_MUTEX_TEST_CHILD";

bool wait_for_file(const std::filesystem::path& file)
{
    for (int tries = 0; tries < 5000; ++tries) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void touch(const std::filesystem::path& file)
{
    std::ofstream{file} << "x";
}

TEST(Mutex, OwnerMayEnterAgainAndOnlyTheOwnerReleases)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);

    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    DWORD otherError = 0;
    std::thread([&] {
        otherWait = WaitForSingleObject(mutex, 0);
        otherRelease = ReleaseMutex(mutex);
        otherError = GetLastError();
    }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, ERROR_NOT_OWNER);

    // Two waits need two releases before another thread gets it.
    EXPECT_TRUE(ReleaseMutex(mutex));
    std::thread([&] { otherWait = WaitForSingleObject(mutex, 0); }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST(Mutex, AWaiterGetsItWhenTheOwnerReleases)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    DWORD result = 0;
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

// A wait with a time limit counts among the clock's timed waiters while it waits, as
// every timed wait does, and runs out when the manual clock passes its deadline.
TEST(Mutex, ATimedWaitCountsAsATimedWaiterAndEndsOnTheClock)
{
    simhost::clock::use_manual(simhost::clock::TimePoint{} + std::chrono::hours(24 * 365 * 50));
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    std::size_t waitsBefore = simhost::clock::timed_waits_begun();
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(mutex, 30000); });
    EXPECT_TRUE(simhost::clock::wait_for_timed_waiters(1));
    simhost::clock::advance(std::chrono::milliseconds(29999));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(simhost::clock::timed_waiters(), 1u);
    simhost::clock::advance(std::chrono::milliseconds(1));
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_EQ(simhost::clock::timed_waiters(), 0u);
    EXPECT_EQ(simhost::clock::timed_waits_begun(), waitsBefore + 1);
    // A wait that cannot wait is no timed waiter.
    std::thread([&] { result = WaitForSingleObject(mutex, 0); }).join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_EQ(simhost::clock::timed_waits_begun(), waitsBefore + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    simhost::clock::use_real();
}

TEST(Mutex, AThreadThatEndsOwningItAbandonsIt)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID parameter) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(parameter), 0); },
        mutex, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(Mutex, NamesNeedAMachineAndFitMaxPath)
{
    unsetenv("SIMHOST_DIR");
    SetLastError(0);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Orphan"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    simhost::testing::TempMachine machine;
    std::string tooLong(MAX_PATH + 1, 'm');
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

    HANDLE first = CreateMutexA(nullptr, TRUE, "Global\\Shared/Name");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, TRUE, "Global\\Shared/Name");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE otherCase = CreateMutexA(nullptr, FALSE, "global\\shared/name");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Both handles name one mutex, owned once by the initial owner.
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_FALSE(ReleaseMutex(first));
    for (HANDLE handle : {first, second, otherCase}) CloseHandle(handle);
}

// Runs only inside the child process that the next test starts: holds the named mutex
// until told to go, then releases it or ends without doing so.
TEST(MutexChild, HoldsTheNamedMutexUntilTold)
{
    const char* directory = std::getenv(kChildDirVariable);
    if (directory == nullptr) GTEST_SKIP() << "runs only as the other process of MachineWide";
    std::filesystem::path signals(directory);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "MachineWideTest");
    if (mutex == nullptr || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) _exit(3);
    touch(signals / "owned");
    if (!wait_for_file(signals / "go")) _exit(4);
    if (std::filesystem::exists(signals / "release")) ReleaseMutex(mutex);
    // At once, so that ending without releasing leaves the mutex abandoned; what a sanitizer
    // finds still comes out in the exit code the other process checks.
    simhost::end_process_now(0);
}

pid_t start_child(const std::filesystem::path& signals)
{
    pid_t child = fork();
    if (child == 0) {
        setenv(kChildDirVariable, signals.c_str(), 1);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        execl("/proc/self/exe", "simhost_tests", "--gtest_filter=MutexChild.*", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int exit_code(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Mutex, ANamedMutexIsOneForTheProcessesOfTheMachine)
{
    simhost::testing::TempMachine machine;
    auto signals = machine.directory() / "signals";
    std::filesystem::create_directories(signals);

    // Released: the next process owns it cleanly.
    touch(signals / "release");
    pid_t child = start_child(signals);
    ASSERT_TRUE(wait_for_file(signals / "owned"));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "MachineWideTest");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    touch(signals / "go");
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code(child), 0);
    EXPECT_TRUE(ReleaseMutex(mutex));

    // Not released: the process ended owning it, so the next owner hears it was abandoned.
    for (const char* file : {"owned", "go", "release"}) std::filesystem::remove(signals / file);
    child = start_child(signals);
    ASSERT_TRUE(wait_for_file(signals / "owned"));
    touch(signals / "go");
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED);
    EXPECT_EQ(exit_code(child), 0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

}  // namespace
