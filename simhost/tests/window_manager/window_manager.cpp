// Starting the window manager: kept apart from the tests so that the X library's names
// (Window, None, Status ...) stay out of them.
#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace simhost::testing {
namespace {

// XGetWindowProperty: Success with the property's items (none when it is not set).
bool has_cardinals(Display* connection, ::Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(connection, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
                                          &items, &left, &data) == Success &&
                       items > 0;
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace

WindowManager::WindowManager(const PrivateDisplay& display) : program_(display.start({kProgram}))
{
    // openbox owns the screen (and names its supporting window) before its event loop runs:
    // a window mapped in between is asked for, but the request may stay in the manager's
    // queue, unanswered, until something else reaches the manager. So it counts as started
    // once it answers a request, which only its event loop does.
    Display* connection = XOpenDisplay(display.name().c_str());
    if (connection == nullptr) throw std::runtime_error("cannot open " + display.name());
    const ::Window root = DefaultRootWindow(connection);
    // XCreateSimpleWindow: a window that is never mapped, only asked about.
    const ::Window probe = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom request = XInternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(connection, "_NET_FRAME_EXTENTS", False);
    const auto deadline = std::chrono::steady_clock::now() + kShowLimit;
    std::string failure;
    while (!has_cardinals(connection, probe, extents)) {
        if (!program_->running()) failure = "openbox ended: " + program_->errors();
        else if (std::chrono::steady_clock::now() > deadline) failure = "openbox did not start";
        if (!failure.empty()) break;
        // Each request, sent to the root window as the window manager protocol says, reaches
        // the manager as an event of its own; the manager answers by setting the probe's
        // _NET_FRAME_EXTENTS.
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = probe;
        message.xclient.message_type = request;
        message.xclient.format = 32;
        XSendEvent(connection, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
        XFlush(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XDestroyWindow(connection, probe);
    XCloseDisplay(connection);
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace simhost::testing
