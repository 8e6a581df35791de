// Handles, events, threads and waits as the platform gives them.
#include <gtest/gtest.h>

#include "simhost/clock.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"

namespace {

class KernelObjects : public ::testing::Test {
protected:
    // Every test in this fixture starts on a manual clock. TearDown clears injected faults and
    // returns to the real clock, so neither can reach later tests.
    void SetUp() override { simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 23, 59, 30)); }
    void TearDown() override
    {
        simhost::faults::clear();
        simhost::clock::use_real();
    }
};

TEST_F(KernelObjects, ClosedOrUnknownHandlesFailWithInvalidHandle)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(CloseHandle(event));

    // A closed handle, null and INVALID_HANDLE_VALUE are each expected to fail in the same way on
    // closing, waiting and signalling.
    for (HANDLE bad : {event, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetEvent(bad));
    }
    // A new object never takes the value of a closed handle.
    HANDLE next = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(next, event);
    CloseHandle(next);
}

TEST_F(KernelObjects, ManualResetStaysSignalledAutoResetReleasesOneWait)
{
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    // The first wait consumed the auto-reset event's signal, so the second wait finds it
    // unsignalled.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST_F(KernelObjects, ThreadHandleIsSignalledWithItsExitCode)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The thread blocks on the "go" event, so the test can see STILL_ACTIVE before the thread
    // ends. ExitThread ends it with code 42, and the lambda never returns.
    auto body = [](LPVOID parameter) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
        ExitThread(42);
    };
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, body, go, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST_F(KernelObjects, TimeOutsRunOnTheManualClock)
{
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Shared {
        HANDLE event;
        DWORD result = 0;
    } shared{never};
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->result = WaitForSingleObject(s->event, 15000);
            return 0;
        },
        &shared, 0, nullptr);
    // This waits until the worker is inside its timed wait before the clock moves, so the 15000 ms
    // are counted from the clock as it stood when the wait began.
    ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
    // 14999 ms is one millisecond short of the limit, so the worker must still be waiting.
    simhost::clock::advance(std::chrono::milliseconds(14999));
    EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_TIMEOUT);  // not yet due
    simhost::clock::advance(std::chrono::milliseconds(1));
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(shared.result, WAIT_TIMEOUT);
    CloseHandle(waiter);
    CloseHandle(never);
}

TEST_F(KernelObjects, SleepEndsWhenTheClockHasMoved)
{
    HANDLE sleeper = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // 300000 ms is exactly the five minutes the clock is moved below. On the manual clock
            // the tick count then differs by exactly that amount.
            Sleep(300000);
            return 7;
        },
        nullptr, 0, nullptr);
    ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
    DWORD before = GetTickCount();
    simhost::clock::advance(std::chrono::minutes(5));
    EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount() - before, 300000u);
    CloseHandle(sleeper);
}

TEST_F(KernelObjects, InjectedFaultsFailTheNamedCall)
{
    // skip=1 lets the first CreateThread through and fails the second with
    // ERROR_NOT_ENOUGH_MEMORY, returning null since no result is given.
    simhost::faults::inject("CreateThread", {.error = ERROR_NOT_ENOUGH_MEMORY, .result = std::nullopt}, /*skip=*/1);
    HANDLE first = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    WaitForSingleObject(first, INFINITE);
    CloseHandle(first);

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The injected result takes the place of the wait's outcome: the event is unsignalled and the
    // timeout is zero, yet WAIT_ABANDONED comes back.
    simhost::faults::inject("WaitForSingleObject", {.error = 0, .result = WAIT_ABANDONED});
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_ABANDONED);
    CloseHandle(event);
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(1234);
    HANDLE other = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // A new thread starts with last error 0, not the creator's 1234, and passes what it
            // saw back as its exit code. Its own SetLastError(99) leaves the creator's value
            // unchanged.
            DWORD seen = GetLastError();
            SetLastError(99);
            return seen;
        },
        nullptr, 0, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD seen = 1;
    GetExitCodeThread(other, &seen);
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
    CloseHandle(other);
}

TEST(CriticalSection, IsReentrantForItsOwnerAndExcludesOthers)
{
    // Static, so the lambda without captures, which must convert to a thread function pointer, can
    // still reach it.
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // Entered twice by its owner, so two leaves are needed before the other thread can enter.
    EnterCriticalSection(&section);
    static int shared = 0;
    HANDLE other = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            EnterCriticalSection(&section);
            DWORD seen = static_cast<DWORD>(shared);
            LeaveCriticalSection(&section);
            return seen;
        },
        nullptr, 0, nullptr);
    // Written while the section is still held, so the other thread can only read after both leaves
    // and must see 5, never 0.
    shared = 5;
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    WaitForSingleObject(other, INFINITE);
    DWORD seen = 0;
    GetExitCodeThread(other, &seen);
    EXPECT_EQ(seen, 5u);
    CloseHandle(other);
    DeleteCriticalSection(&section);
}

}  // namespace
