#include "display/paint_now.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>
#include <set>

#include "display/display.h"

namespace simhost::display {
namespace {

// How long a window mapped just now may take to be exposed: a window manager frames it
// first. Past that, the next paint_now (or the loop) draws it.
constexpr auto kFirstExposureLimit = std::chrono::milliseconds(250);

// The windows that the server has exposed at least once, and those a paint has waited
// for already, so that a window that stays unexposed (covered, or minimised by a window
// manager) delays one paint only. Only the toolkit's thread touches them.
std::set<::Window>& exposed()
{
    static std::set<::Window> windows;
    return windows;
}
std::set<::Window>& waited_for()
{
    static std::set<::Window> windows;
    return windows;
}

// Sees every event before the toolkit handles it (0: the toolkit goes on with it).
int note_exposure(void* event, void*)
{
    const auto* xEvent = static_cast<const XEvent*>(event);
    if (xEvent->type == Expose) exposed().insert(xEvent->xexpose.window);
    return 0;
}

// The server's events that drawing depends on; everything else stays in the queue.
Bool is_paint_event(Display*, XEvent* event, XPointer)
{
    switch (event->type) {
    case Expose:
    case GraphicsExpose:
    case NoExpose:
    case MapNotify:
    case UnmapNotify:
    case ConfigureNotify:
    case ReparentNotify:
    case VisibilityNotify:
        return True;
    default:
        return False;
    }
}

void handle_paint_events()
{
    XEvent event;
    // XCheckIfEvent: takes the first matching event from the queue and what the server has
    // sent, without blocking; False when there is none.
    while (XCheckIfEvent(fl_display, &event, is_paint_event, nullptr) == True) fl_handle(event);
}

// The shown windows that wait for their first exposure and were not waited for before.
std::set<::Window> newly_mapped()
{
    std::set<::Window> fresh;
    for (Fl_Window* window = Fl::first_window(); window != nullptr; window = Fl::next_window(window)) {
        ::Window id = fl_xid(window);
        if (id != 0 && !exposed().contains(id) && waited_for().insert(id).second) fresh.insert(id);
    }
    return fresh;
}

bool any_unexposed(const std::set<::Window>& windows)
{
    for (::Window id : windows)
        if (!exposed().contains(id)) return true;
    return false;
}

}  // namespace

void watch_first_exposures()
{
    // Fl::add_system_handler: the handler sees each X event before the toolkit does.
    Fl::add_system_handler(note_exposure, nullptr);
}

void paint_now()
{
    if (!drawing()) return;
    // Fl::flush: draws what it can and sends it, so that the server maps the new windows.
    Fl::flush();
    handle_paint_events();
    const std::set<::Window> mappedNow = newly_mapped();
    const auto deadline = std::chrono::steady_clock::now() + kFirstExposureLimit;
    while (!lost() && any_unexposed(mappedNow)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // poll: sleeps until the server sends something or the time is up.
        pollfd connection{ConnectionNumber(fl_display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
        handle_paint_events();
    }
    Fl::flush();
}

}  // namespace simhost::display
