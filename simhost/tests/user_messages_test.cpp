// Per-thread message queues: posting across threads, the place of WM_QUIT, the window
// filter of GetMessageA and dispatching to window procedures.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "user_test_support.h"

namespace {

using user_test::delivery_log;
using user_test::make_recording_window;
using user_test::Signal;

// SetUp clears the process-wide delivery log, since every recording window on every thread adds to
// it and tests count its entries.
class UserMessages : public ::testing::Test {
protected:
    void SetUp() override { delivery_log().clear(); }
};

// A window on a thread of its own, running a message loop until WM_TEST_QUIT.
class WindowThread {
public:
    // The constructor waits on ready_, so window() is set once construction returns unless the
    // Signal's 10-second limit runs out first.
    WindowThread()
    {
        thread_ = CreateThread(
            nullptr, 0,
            [](LPVOID parameter) -> DWORD {
                auto& self = *static_cast<WindowThread*>(parameter);
                // The window is made on the new thread, so its messages go to that thread's queue
                // and loop.
                self.window_ = make_recording_window();
                self.ready_.raise();
                return static_cast<DWORD>(user_test::run_message_loop());
            },
            this, 0, nullptr);
        ready_.wait();
    }
    ~WindowThread()
    {
        // WM_TEST_QUIT makes the recording procedure post the quit on the window's own thread,
        // since PostQuitMessage reaches only the calling thread's queue.
        if (IsWindow(window_)) PostMessageA(window_, user_test::WM_TEST_QUIT, 0, 0);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND window() const { return window_; }
    // Quits the loop with `exitCode` and gives the thread's exit code.
    DWORD quit(int exitCode)
    {
        // The exit code travels as wParam into PostQuitMessage, out of run_message_loop, and back
        // as the thread's return value, so quit(5) gives 5.
        PostMessageA(window_, user_test::WM_TEST_QUIT, static_cast<WPARAM>(exitCode), 0);
        WaitForSingleObject(thread_, INFINITE);
        DWORD result = 0;
        GetExitCodeThread(thread_, &result);
        return result;
    }

private:
    HANDLE thread_ = nullptr;
    HWND window_ = nullptr;
    Signal ready_;
};

TEST_F(UserMessages, PostsFromSeveralThreadsArriveInTheOrderEachPosted)
{
    constexpr int kPerSender = 300;
    WindowThread receiver;
    struct Sender {
        HWND window;
        LPARAM tag;
    };
    // The lambda captures nothing, so it converts to a thread start function; kPerSender, being
    // constexpr, needs no capture.
    auto post_all = [](LPVOID parameter) -> DWORD {
        const auto& sender = *static_cast<Sender*>(parameter);
        for (int i = 0; i < kPerSender; ++i) PostMessageA(sender.window, WM_USER, static_cast<WPARAM>(i), sender.tag);
        return 0;
    };
    Sender other{receiver.window(), 2};
    HANDLE otherThread = CreateThread(nullptr, 0, post_all, &other, 0, nullptr);
    Sender self{receiver.window(), 1};
    // The test thread posts as well, so two threads post to one queue at once; lParam tags the
    // sender and wParam numbers the message.
    post_all(&self);
    WaitForSingleObject(otherThread, INFINITE);
    CloseHandle(otherThread);
    // The quit is posted after both senders finish and is taken only after earlier messages, so
    // every WM_USER has been logged before the log is read.
    EXPECT_EQ(receiver.quit(5), 5u);

    std::map<LPARAM, std::vector<WPARAM>> bySender;
    for (const auto& delivered : delivery_log().entries()) {
        // WM_CREATE and WM_TEST_QUIT are in the log too, and they are skipped here.
        if (delivered.message != WM_USER) continue;
        EXPECT_EQ(delivered.window, receiver.window());
        bySender[delivered.lParam].push_back(delivered.wParam);
    }
    for (LPARAM tag : {1, 2}) {
        ASSERT_EQ(bySender[tag].size(), static_cast<size_t>(kPerSender)) << tag;
        // Only each sender's own order is checked; how the two senders interleave is left free.
        for (int i = 0; i < kPerSender; ++i) EXPECT_EQ(bySender[tag][i], static_cast<WPARAM>(i));
    }
}

TEST_F(UserMessages, QuitComesOnlyOnceNoPostedMessageWaits)
{
    HWND window = make_recording_window();
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);  // a message for the thread, not a window
    // The quit is posted between messages, yet the loop below expects all three messages before
    // it.
    PostQuitMessage(9);
    PostMessageA(window, WM_USER + 3, 0, 0);

    MSG message{};
    for (UINT expected : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) {
        ASSERT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
        EXPECT_EQ(message.message, expected);
    }
    // message still holds the last message taken, WM_USER + 3, which was posted to the window.
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 9u);
    DestroyWindow(window);
}

TEST_F(UserMessages, FiltersTakeTheirMessagesAndLeaveTheRest)
{
    HWND first = make_recording_window();
    HWND second = make_recording_window();
    PostMessageA(first, WM_USER + 1, 0, 0);
    PostMessageA(second, WM_USER + 2, 0, 0);
    PostMessageA(first, WM_USER + 3, 0, 0);

    MSG message{};
    // The window filter takes second's message even though first's was posted earlier.
    ASSERT_GT(GetMessageA(&message, second, 0, 0), 0);
    EXPECT_EQ(message.message, WM_USER + 2);
    // A range of one message picks WM_USER + 3 past the older WM_USER + 1.
    ASSERT_GT(GetMessageA(&message, nullptr, WM_USER + 3, WM_USER + 3), 0);
    EXPECT_EQ(message.message, WM_USER + 3);
    // A quit is taken whatever the filter, but only after the messages the filter takes.
    PostQuitMessage(0);
    ASSERT_GT(GetMessageA(&message, first, 0, 0), 0);
    EXPECT_EQ(message.message, WM_USER + 1);
    // Nothing left matches this window and range, so the pending quit comes instead, with 0.
    EXPECT_EQ(GetMessageA(&message, second, WM_USER, WM_USER), 0);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(UserMessages, BadFiltersAndMissingMessageGiveMinusOne)
{
    WindowThread other;
    HWND destroyed = make_recording_window();
    DestroyWindow(destroyed);
    MSG message{};
    // A destroyed window and a live window owned by another thread are both refused as filters.
    for (HWND bad : {destroyed, other.window()}) {
        SetLastError(0);
        EXPECT_EQ(GetMessageA(&message, bad, 0, 0), -1);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    SetLastError(0);
    // A null MSG pointer fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Set only if the forged address below is ever called.
bool g_forgedProcedureCalled = false;
void forged_timer_procedure(HWND, UINT, UINT_PTR, DWORD) { g_forgedProcedureCalled = true; }

TEST_F(UserMessages, DispatchCallsTheWindowProcedureOnly)
{
    HWND window = make_recording_window();
    EXPECT_FALSE(TranslateMessage(nullptr));
    const MSG result{window, user_test::WM_TEST_RESULT, 3, 1234, 0, {}};
    // WM_TEST_RESULT makes the recording procedure return lParam, so 1234 is the procedure's own
    // result passed back through dispatch.
    EXPECT_EQ(DispatchMessageA(&result), 1234);
    const MSG threadMessage{nullptr, WM_USER, 0, 0, 0, {}};
    // A message with no window has no procedure to call, so dispatch gives 0.
    EXPECT_EQ(DispatchMessageA(&threadMessage), 0);

    // A WM_TIMER carrying a procedure that no SetTimer registered goes to the window, and
    // the address in it is never called.
    const MSG forged{window, WM_TIMER, 77, reinterpret_cast<LPARAM>(&forged_timer_procedure), 0, {}};
    DispatchMessageA(&forged);
    EXPECT_FALSE(g_forgedProcedureCalled);
    const auto delivered = delivery_log().entries();
    ASSERT_EQ(delivered.size(), 3u);  // WM_CREATE, the result probe, the forged WM_TIMER
    // delivered[1] is the result probe, carrying wParam 3.
    EXPECT_EQ(delivered[1].wParam, 3u);
    EXPECT_EQ(delivered[2].message, WM_TIMER);
    EXPECT_EQ(delivered[2].wParam, 77u);
    DestroyWindow(window);
}

TEST_F(UserMessages, SendingToAnotherThreadsWindowFailsLoudly)
{
    WindowThread other;
    SetLastError(0);
    // Sending to another thread's window returns 0 at once with ERROR_CALL_NOT_IMPLEMENTED instead
    // of waiting on that thread.
    EXPECT_EQ(SendMessageA(other.window(), user_test::WM_TEST_RESULT, 0, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace
