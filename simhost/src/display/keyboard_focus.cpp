#include "display/keyboard_focus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "display/display.h"

namespace simhost::display {
namespace {

// Whether a window manager that follows the desktop hints runs: it names its window on
// the root window. It gives the keyboard to the window it maps, and to the window that the
// toolkit focuses.
bool g_windowManagerRuns = false;

bool window_manager_runs_now()
{
    Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // XGetWindowProperty: Success with count 0 when the root window has no such property.
    int read = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False, XA_WINDOW,
                                  &type, &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    return read == Success && count == 1;
}

}  // namespace

void find_window_manager()
{
    g_windowManagerRuns = window_manager_runs_now();
}

void give_keyboard(Fl_Window& window)
{
    if (!drawing() || !window.shown() || g_windowManagerRuns) return;
    // Without a manager the window is mapped by its own request, which the server handles
    // before this one, so it is viewable by then. XSetInputFocus: the keys go to the window;
    // when it goes, they go to the window under the pointer again.
    XSetInputFocus(fl_display, fl_xid(&window), RevertToPointerRoot, CurrentTime);
    XFlush(fl_display);
}

}  // namespace simhost::display
