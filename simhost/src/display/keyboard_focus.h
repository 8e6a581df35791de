// Which window has the keyboard. A window manager hands it to the window it shows or
// raises; without one the server leaves it where it was (or under the pointer), so a page
// or dialog that comes would get no keys until a person pointed at it.
#pragma once

class Fl_Window;

namespace simhost::display {

// Notes whether a window manager runs; once, when the display opens, since asking the
// server later would read the events that the toolkit's loop waits for.
void find_window_manager();

// Gives the shown window the keyboard when no window manager does it; the toolkit's focus
// within the window is the caller's. Only on the thread that owns the toolkit.
void give_keyboard(Fl_Window& window);

}  // namespace simhost::display
