#include "forms/view/late_input.h"

#include <X11/Xlib.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "forms/view/form_window.h"

namespace simhost::forms::view {
namespace {

// The shown window at the place on the screen, the one shown last where windows overlap.
Fl_Window* window_at(int rootX, int rootY)
{
    // Fl::first_window: the window that was shown or raised last; next_window goes back.
    for (Fl_Window* window = Fl::first_window(); window != nullptr; window = Fl::next_window(window)) {
        if (rootX >= window->x() && rootX < window->x() + window->w() && rootY >= window->y() &&
            rootY < window->y() + window->h())
            return window;
    }
    return nullptr;
}

// Hands the event to the toolkit as if it had gone to the window.
void handle_on(XEvent event, Fl_Window& window)
{
    event.xany.window = fl_xid(&window);
    if (event.type == ButtonPress || event.type == ButtonRelease) {
        event.xbutton.x = event.xbutton.x_root - window.x();
        event.xbutton.y = event.xbutton.y_root - window.y();
    } else {
        event.xkey.x = event.xkey.x_root - window.x();
        event.xkey.y = event.xkey.y_root - window.y();
    }
    fl_handle(event);
}

bool is_close(const XEvent& event)
{
    static const Atom deleteWindow = XInternAtom(fl_display, "WM_DELETE_WINDOW", False);
    return event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
}

// Sees each X event before the toolkit: 0 leaves it to the toolkit, 1 says it was handled.
int land(void* xEvent, void*)
{
    const XEvent& event = *static_cast<const XEvent*>(xEvent);
    if (event.type != ButtonPress && event.type != ButtonRelease && event.type != KeyPress &&
        event.type != KeyRelease && event.type != ClientMessage)
        return 0;
    // fl_find: the toolkit's window of the X window, nullptr when it has none (any more).
    if (fl_find(event.xany.window) != nullptr) return 0;
    switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
        if (Fl_Window* under = window_at(event.xbutton.x_root, event.xbutton.y_root)) handle_on(event, *under);
        return 1;
    case KeyPress:
    case KeyRelease: {
        Fl_Window* keyboard = Fl::focus() != nullptr ? Fl::focus()->top_window() : Fl::first_window();
        if (keyboard != nullptr) handle_on(event, *keyboard);
        return 1;
    }
    default:
        if (!is_close(event)) return 0;
        if (FormWindow* closed = FormWindow::shown_earlier_as(event.xany.window)) closed->do_callback();
        return 1;
    }
}

}  // namespace

LateInput::LateInput()
{
    // Fl::add_system_handler: the handler sees each X event before the toolkit does.
    Fl::add_system_handler(land, nullptr);
}

LateInput::~LateInput()
{
    Fl::remove_system_handler(land);
}

}  // namespace simhost::forms::view
