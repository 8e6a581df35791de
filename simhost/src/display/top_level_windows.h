// The windows a program made with CreateWindowExA and showed, drawn as top-level windows
// of the display. The toolkit's thread owns them; the program's threads only ask.
#pragma once

#include <functional>
#include <string>

#include "simhost/wintypes.h"

namespace simhost::display {

struct TopLevelLook {
    std::string title;  // UTF-8
    int width = 0;
    int height = 0;
    bool iconic = false;
};

// Draws the window (or shows again the one drawn before). The display's own thread serves
// it, so it stays live while the program's thread waits for messages; `closing` runs on
// that thread when the person closes the window by its title bar. Only while drawing().
void show_top_level(HWND window, const TopLevelLook& look, std::function<void()> closing);
// Takes the drawn window off the display; nothing when it was never drawn.
void withdraw_top_level(HWND window);

}  // namespace simhost::display
