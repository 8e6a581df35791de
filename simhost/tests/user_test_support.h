// Helpers shared by the window and message tests: a class registered once per process,
// a window procedure that records what reaches it, and a signal with a real-time limit
// so a broken wake-up fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <mutex>
#include <semaphore>
#include <vector>

#include "simhost/kernel.h"
#include "simhost/user.h"

namespace user_test {

struct Delivered {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

// Everything the recording procedure saw, across threads.
class DeliveryLog {
public:
    void add(const Delivered& delivered)
    {
        std::scoped_lock held(lock_);
        entries_.push_back(delivered);
    }
    std::vector<Delivered> entries()
    {
        std::scoped_lock held(lock_);
        return entries_;
    }
    void clear()
    {
        std::scoped_lock held(lock_);
        entries_.clear();
    }

private:
    std::mutex lock_;
    std::vector<Delivered> entries_;
};

inline DeliveryLog& delivery_log()
{
    static DeliveryLog log;
    return log;
}

// Messages a test sends to make the recording procedure act on its own thread.
inline constexpr UINT WM_TEST_QUIT = WM_USER + 100;     // PostQuitMessage(wParam)
inline constexpr UINT WM_TEST_RESULT = WM_USER + 101;   // returns lParam

inline LRESULT recording_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    delivery_log().add({window, message, wParam, lParam, GetCurrentThreadId()});
    if (message == WM_TEST_QUIT) PostQuitMessage(static_cast<int>(wParam));
    if (message == WM_TEST_RESULT) return lParam;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class of recording windows, registered on first use.
inline LPCSTR recording_class()
{
    static const ATOM atom = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = recording_procedure;
        windowClass.lpszClassName = "Recording Window";
        return RegisterClassA(&windowClass);
    }();
    return atom != 0 ? "Recording Window" : nullptr;
}

inline HWND make_recording_window(LPCSTR title = "test")
{
    return CreateWindowExA(0, recording_class(), title, WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                           nullptr, nullptr, nullptr);
}

// A one-shot signal between threads, waited for in real time with a generous limit.
class Signal {
public:
    void raise() { semaphore_.release(); }
    bool wait() { return semaphore_.try_acquire_for(std::chrono::seconds(10)); }

private:
    std::binary_semaphore semaphore_{0};
};

// Runs GetMessageA/DispatchMessageA on the calling thread until WM_QUIT; the quit's wParam.
inline int run_message_loop()
{
    MSG message{};
    BOOL got = 0;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : -1;
}

}  // namespace user_test
