// Closing a window as a window manager does when the person clicks its title bar's close
// button; xdotool has no verb for it.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the X window (its id in decimal) on the display; false when
// the display does not open.
bool CloseByTitleBar(const std::string& displayName, const std::string& window);
