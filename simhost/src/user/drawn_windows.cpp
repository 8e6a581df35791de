/*
 * Turns ShowWindow and window destruction into display calls: a shown window is described from the
 * window table and drawn, and a hidden or destroyed one is withdrawn. Both do nothing unless the
 * process draws.
 */
#include "user/drawn_windows.h"

#include <mutex>

#include "common/utf16.h"
#include "display/display.h"
#include "display/top_level_windows.h"
#include "simhost/kernel.h"
#include "user/window_table.h"

namespace simhost::user {
namespace {

// The platform picks a size for CW_USEDEFAULT; this one is as good as any.
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 200;

}  // namespace

void draw_show_command(HWND window, int showCommand)
{
    if (!display::drawing()) return;
    if (showCommand == SW_HIDE) {
        display::withdraw_top_level(window);
        return;
    }
    display::TopLevelLook look;
    {
        // The lock is held only while the window's fields are copied. show_top_level runs after it
        // is released, since the display's thread posts messages under it.
        std::scoped_lock held(kernel::lock());
        const Window* shown = find_window(window);
        if (shown == nullptr) return;
        look.title = utf8_from_ansi(shown->title);
        // CW_USEDEFAULT or a non-positive side gives 320 by 200 for both sides, so a half-given
        // size is never mixed with the default.
        const bool defaultSize = shown->width == CW_USEDEFAULT || shown->width <= 0 || shown->height <= 0;
        look.width = defaultSize ? kDefaultWidth : shown->width;
        look.height = defaultSize ? kDefaultHeight : shown->height;
        look.iconic = shown->minimized;
    }
    display::show_top_level(window, look, [window] { PostMessageA(window, WM_CLOSE, 0, 0); });
}

void withdraw_drawn_window(HWND window)
{
    if (display::drawing()) display::withdraw_top_level(window);
}

}  // namespace simhost::user
