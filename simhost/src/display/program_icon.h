// The program's own icon on the windows it shows: the window manager puts it in the
// title bar and the taskbar.
#pragma once

class Fl_Window;

namespace simhost::display {

// Gives the window the images of the program's icon group (simhost/resources.h); a
// program without one keeps the window manager's icon. Before the window is shown.
void give_program_icon(Fl_Window& window);

}  // namespace simhost::display
