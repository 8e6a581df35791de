// Windows as records: created, shown, sent to and destroyed by their owner thread; a
// shown window is drawn when the process draws on a display.
#include <mutex>

#include "kernel/scheduler.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/user.h"
#include "common/unsupported_call.h"
#include "user/drawn_windows.h"
#include "user/window_classes.h"
#include "user/window_table.h"

using namespace simhost;
using namespace simhost::user;

// CreateWindowExA: a window owned by the calling thread, after its procedure has had
// WM_CREATE with the CREATESTRUCTA. Null with ERROR_CLASS_DOES_NOT_EXIST for an unknown
// class; null when WM_CREATE gives -1 (the window is destroyed again). Child windows and
// menus are not built.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (auto fault = simhost::faults::take("CreateWindowExA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto windowClass = find_window_class(className);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    if (parent != nullptr || menu != nullptr) {
        report_unsupported("CreateWindowExA", "a parent window or a menu");
        return nullptr;
    }
    const DWORD owner = GetCurrentThreadId();
    HWND window = nullptr;
    {
        std::scoped_lock held(kernel::lock());
        queue_of(owner);
        Window record;
        record.owner_thread = owner;
        record.procedure = windowClass->procedure;
        record.class_name = windowClass->name;
        record.title = windowName != nullptr ? windowName : "";
        record.style = style;
        record.width = width;
        record.height = height;
        record.visible = (style & WS_VISIBLE) != 0;
        record.minimized = (style & WS_MINIMIZE) != 0;
        window = add_window(std::move(record));
    }
    CREATESTRUCTA creation{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                           windowName, className, exStyle};
    if (windowClass->procedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

namespace {

bool minimizes(int showCommand)
{
    return showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE;
}

// The commands that bring a minimized window back to its normal (or maximized) size.
bool restores(int showCommand)
{
    return showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWMAXIMIZED || showCommand == SW_SHOWDEFAULT;
}

}  // namespace

// ShowWindow: TRUE when the window was visible before; records the show command, and
// SW_HIDE hides while every other command shows (and draws the window, see drawn_windows.h).
// The minimizing commands make it an icon; a command that restores an icon first sends
// WM_QUERYOPEN, and a window whose procedure answers 0 stays an icon. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone.
BOOL ShowWindow(HWND window, int showCommand)
{
    bool wasVisible = false;
    bool askToOpen = false;
    {
        std::scoped_lock held(kernel::lock());
        Window* target = find_window(window);
        if (target == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = target->visible;
        target->show_commands.push_back(showCommand);
        target->visible = showCommand != SW_HIDE;
        if (minimizes(showCommand)) target->minimized = true;
        askToOpen = target->minimized && restores(showCommand);
    }
    if (askToOpen && call_window_procedure("ShowWindow", window, WM_QUERYOPEN, 0, 0) != 0) {
        std::scoped_lock held(kernel::lock());
        if (Window* target = find_window(window)) target->minimized = false;
    }
    draw_show_command(window, showCommand);
    return wasVisible ? TRUE : FALSE;
}

// UpdateWindow: nothing is drawn, so only the call is recorded. TRUE for a live window,
// FALSE with ERROR_INVALID_WINDOW_HANDLE.
BOOL UpdateWindow(HWND window)
{
    std::scoped_lock held(kernel::lock());
    Window* target = find_window(window);
    if (target == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ++target->update_calls;
    return TRUE;
}

// IsWindow: TRUE for a live window; the last error is left alone.
BOOL IsWindow(HWND window)
{
    std::scoped_lock held(kernel::lock());
    return find_window(window) != nullptr ? TRUE : FALSE;
}

// DefWindowProcA: WM_CLOSE destroys the window (DestroyWindow) and gives 0; WM_QUERYOPEN
// gives TRUE (the window may be restored); everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_QUERYOPEN:
        return TRUE;
    default:
        return 0;
    }
}

// DestroyWindow: sends WM_DESTROY, then forgets the window and the messages posted to it;
// TRUE. FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that is gone, FALSE with
// ERROR_ACCESS_DENIED from a thread that does not own it. A call made while WM_DESTROY
// runs gives TRUE and does nothing more.
BOOL DestroyWindow(HWND window)
{
    WNDPROC procedure = nullptr;
    {
        std::scoped_lock held(kernel::lock());
        Window* target = find_window(window);
        if (target == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (target->owner_thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (target->being_destroyed) return TRUE;
        target->being_destroyed = true;
        procedure = target->procedure;
    }
    procedure(window, WM_DESTROY, 0, 0);
    {
        std::scoped_lock held(kernel::lock());
        remove_window(window);
    }
    withdraw_drawn_window(window);
    return TRUE;
}

// SendMessageA: the window procedure's result, called at once on the owner thread. 0 with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone; a send from another thread is not
// built and fails loudly.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return call_window_procedure("SendMessageA", window, message, wParam, lParam);
}
