// Thread timers on the manual clock: a WM_TIMER per due period, made only when the queue
// is idle, never a backlog for a busy thread, and none after KillTimer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "simhost/clock.h"
#include "simhost/faults.h"
#include "user_test_support.h"

namespace {

using namespace std::chrono_literals;
using user_test::Signal;

class UserTimers : public ::testing::Test {
protected:
    void SetUp() override { simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 23, 59, 0)); }
    void TearDown() override { simhost::clock::use_real(); }
};

struct Tick {
    HWND window;
    UINT message;
    UINT_PTR id;
    DWORD tickCount;
};

// The state a timer procedure reaches; a TIMERPROC carries no context.
struct TimerScene {
    std::mutex lock;
    std::vector<Tick> ticks;
    Signal ticked;
    Signal firstTickMayEnd;  // the first tick keeps its thread busy until this is raised
};
TimerScene* g_scene = nullptr;

void recording_timer_procedure(HWND window, UINT message, UINT_PTR id, DWORD tickCount)
{
    bool first = false;
    {
        std::scoped_lock held(g_scene->lock);
        g_scene->ticks.push_back({window, message, id, tickCount});
        first = g_scene->ticks.size() == 1;
    }
    g_scene->ticked.raise();
    if (first) g_scene->firstTickMayEnd.wait();
}

constexpr UINT WM_KILL_TIMER = WM_USER + 1;  // wParam: the timer id

LRESULT timer_owner_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KILL_TIMER) return KillTimer(nullptr, wParam);
    if (message == user_test::WM_TEST_QUIT) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(UserTimers, OneTickPerDuePeriodNoBacklogAndNoneAfterKill)
{
    TimerScene scene;
    g_scene = &scene;
    struct Loop {
        HWND window = nullptr;
        UINT_PTR timer = 0;
        Signal ready;
    } loop;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = timer_owner_procedure;
    windowClass.lpszClassName = "Timer Owner";
    RegisterClassA(&windowClass);

    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto& state = *static_cast<Loop*>(parameter);
            state.window =
                CreateWindowExA(0, "Timer Owner", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            state.timer = SetTimer(nullptr, 0, 1000, recording_timer_procedure);
            state.ready.raise();
            return static_cast<DWORD>(user_test::run_message_loop());
        },
        &loop, 0, nullptr);
    ASSERT_TRUE(loop.ready.wait());
    ASSERT_NE(loop.timer, 0u);
    const DWORD start = GetTickCount();

    // The loop waits with the timer pending; one period later the first tick comes.
    ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
    simhost::clock::advance(999ms);
    simhost::clock::advance(1ms);
    ASSERT_TRUE(scene.ticked.wait());

    // While the first tick keeps the thread busy, three and a half periods pass: the thread
    // gets one tick at once when it is idle again, then waits a whole period for the next.
    simhost::clock::advance(3500ms);
    scene.firstTickMayEnd.raise();
    ASSERT_TRUE(scene.ticked.wait());
    ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
    {
        std::scoped_lock held(scene.lock);
        EXPECT_EQ(scene.ticks.size(), 2u);
    }
    simhost::clock::advance(1000ms);
    ASSERT_TRUE(scene.ticked.wait());

    // Once killed, the timer is silent however long the thread waits.
    EXPECT_TRUE(PostMessageA(loop.window, WM_KILL_TIMER, loop.timer, 0));
    simhost::clock::advance(10000ms);
    PostMessageA(loop.window, user_test::WM_TEST_QUIT, 0, 0);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    g_scene = nullptr;

    ASSERT_EQ(scene.ticks.size(), 3u);
    const DWORD expectedSinceStart[] = {1000, 4500, 5500};
    for (size_t i = 0; i < scene.ticks.size(); ++i) {
        EXPECT_EQ(scene.ticks[i].window, nullptr);
        EXPECT_EQ(scene.ticks[i].message, WM_TIMER);
        EXPECT_EQ(scene.ticks[i].id, loop.timer);
        EXPECT_EQ(scene.ticks[i].tickCount - start, expectedSinceStart[i]) << i;
    }
}

TEST_F(UserTimers, PostedMessagesComeBeforeADueTimerAndWindowFiltersSkipIt)
{
    std::atomic<int> calls = 0;
    static std::atomic<int>* s_calls = nullptr;
    s_calls = &calls;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++*s_calls; });
    ASSERT_NE(timer, 0u);
    HWND window = user_test::make_recording_window();
    simhost::clock::advance(250ms);
    PostMessageA(window, WM_USER, 0, 0);

    MSG message{};
    ASSERT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_USER);
    PostMessageA(window, WM_USER + 1, 0, 0);
    ASSERT_GT(GetMessageA(&message, window, 0, 0), 0);  // the due timer has no window
    EXPECT_EQ(message.message, WM_USER + 1);

    ASSERT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, timer);
    EXPECT_EQ(DispatchMessageA(&message), 0);
    EXPECT_EQ(calls, 1);

    // Setting a live id again restarts that timer; killing it twice fails the second time.
    EXPECT_EQ(SetTimer(nullptr, timer, 500, nullptr), timer);
    EXPECT_TRUE(KillTimer(nullptr, timer));
    SetLastError(0);
    EXPECT_FALSE(KillTimer(nullptr, timer));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A killed timer's WM_TIMER no longer reaches its procedure.
    EXPECT_EQ(DispatchMessageA(&message), 0);
    EXPECT_EQ(calls, 1);
    DestroyWindow(window);
}

TEST_F(UserTimers, AnInjectedFaultSetsNoTimer)
{
    simhost::faults::inject("SetTimer", {ERROR_NOT_ENOUGH_MEMORY});
    SetLastError(0);
    EXPECT_EQ(SetTimer(nullptr, 0, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    simhost::faults::clear();
}

}  // namespace
