// Window classes, windows, per-thread message queues and thread timers. A window is a
// record with a class, a procedure and an owner thread; a shown one is drawn as a
// top-level window when the process draws on a display.
#pragma once

#include "simhost/wintypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// What WM_CREATE carries in lParam: the arguments CreateWindowExA was given.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Resource identifiers are small integers passed as pointers.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
inline constexpr WORD IDI_APPLICATION_ID = 32512;
inline constexpr WORD IDC_ARROW_ID = 32512;
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(IDI_APPLICATION_ID);
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(IDC_ARROW_ID);

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr int COLOR_WINDOW = 5;

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWDEFAULT = 10;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYOPEN = 0x0013;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_PAINTICON = 0x0026;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// RegisterClassA: the class atom; 0 with ERROR_CLASS_ALREADY_EXISTS for a name already
// registered by this process (without regard to case), ERROR_INVALID_PARAMETER without a
// name or procedure. Extra class or window bytes are not built (fails loudly).
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// LoadIconA: for a null instance, the system's stock icon IDI_APPLICATION, null with
// ERROR_RESOURCE_NAME_NOT_FOUND for another system one. For the program's module handle, the
// program's icon group of that identifier (MAKEINTRESOURCEA, simhost/resources.h); null with
// ERROR_RESOURCE_TYPE_NOT_FOUND when the program carries no icon group at all,
// ERROR_RESOURCE_NAME_NOT_FOUND when it carries none of that identifier. Null with
// ERROR_RESOURCE_TYPE_NOT_FOUND for any other module.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// LoadCursorA: the system's stock cursor (IDC_ARROW) for a null instance, null with
// ERROR_RESOURCE_NAME_NOT_FOUND for another one; null with ERROR_RESOURCE_TYPE_NOT_FOUND for a
// module instance, since programs carry no cursors.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// CreateWindowExA: a window owned by the calling thread (its queue is made if needed);
// null with ERROR_CLASS_DOES_NOT_EXIST for an unknown class. WM_CREATE is sent first, with
// the CREATESTRUCTA in lParam; when it gives -1 the window is destroyed and null returned.
// The window goes, without further messages, when its thread ends. Child windows and menus
// are not built (fail loudly).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// ShowWindow: TRUE when the window was visible before; records the show command (see
// simhost/window_records.h). When the process draws on a display the window appears as a
// top-level window with its title and size (CW_USEDEFAULT: a size of the system's choice), as
// an icon while minimized, and goes for SW_HIDE; closing it by its title bar posts WM_CLOSE
// to the window. A window created with WS_MINIMIZE, or given a minimizing command, is
// minimized; a command that restores it (SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWDEFAULT)
// first sends WM_QUERYOPEN, and an answer of 0 keeps it minimized. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone.
BOOL ShowWindow(HWND window, int showCommand);
// UpdateWindow: TRUE for a live window, FALSE with ERROR_INVALID_WINDOW_HANDLE.
BOOL UpdateWindow(HWND window);
// IsWindow: TRUE for a live window.
BOOL IsWindow(HWND window);
// DefWindowProcA: WM_CLOSE destroys the window (DestroyWindow); WM_QUERYOPEN gives TRUE;
// everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// DestroyWindow: sends WM_DESTROY, then forgets the window and the messages posted to it.
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that is gone, ERROR_ACCESS_DENIED from
// a thread that does not own it.
BOOL DestroyWindow(HWND window);

// GetMessageA: waits for the next message of the calling thread (posted messages first,
// then WM_QUIT after PostQuitMessage, then WM_TIMER of a due timer when the queue is idle).
// WM_QUIT ignores the filter. >0 for a message, 0 for WM_QUIT, -1 with
// ERROR_INVALID_WINDOW_HANDLE when the window filter is no live window of this thread,
// -1 with ERROR_INVALID_PARAMETER without a MSG.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
// TranslateMessage: no keyboard input exists, so nothing is ever translated: FALSE.
BOOL TranslateMessage(const MSG* message);
// DispatchMessageA: calls the TIMERPROC of a WM_TIMER that carries one with (window,
// WM_TIMER, id, tick count), provided SetTimer registered it for this thread's live timer of
// that id; else the window's procedure; 0 for a message without a window.
LRESULT DispatchMessageA(const MSG* message);
// PostMessageA: queues the message for the window's owner thread; any thread may post, and
// a null window posts to the calling thread. FALSE with ERROR_INVALID_WINDOW_HANDLE for a
// window that does not exist.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageA: calls the window procedure directly when the caller owns the window; 0 with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone. A send to another thread's window
// is not built (fails loudly).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// PostQuitMessage: the calling thread's next GetMessageA returns 0 once no posted message waits.
void PostQuitMessage(int exitCode);

// SetTimer: for a null window, a thread timer of the calling thread, due every `elapse` ms
// (kept within 10 .. 0x7FFFFFFF); its WM_TIMER carries the id in wParam and the TIMERPROC in
// lParam. A new identifier, unless idEvent names a live timer of this thread, which then
// starts over with the new period and procedure. A WM_TIMER is made only when the queue is
// idle and the timer is due; ticks missed while the thread was busy are not queued up.
// Window timers are not built (0, failing loudly). An injected fault gives 0 and its last error.
UINT_PTR SetTimer(HWND window, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc);
// KillTimer: TRUE when the timer of the calling thread existed, else FALSE with
// ERROR_INVALID_PARAMETER.
BOOL KillTimer(HWND window, UINT_PTR idEvent);
