// What ShowWindow and the end of a window mean on a display: a shown window is drawn as
// a top-level window while the process draws, and taken off again when hidden or gone.
// Called without kernel::lock(): the display's thread posts messages under it.
#pragma once

#include "simhost/wintypes.h"

namespace simhost::user {

// Draws the window after ShowWindow (SW_HIDE takes it off; a minimized window is drawn as
// an icon); closing it by its title bar posts WM_CLOSE to its owner thread's queue.
void draw_show_command(HWND window, int showCommand);
// Takes a destroyed window off the display.
void withdraw_drawn_window(HWND window);

}  // namespace simhost::user
