// The window managers of the drawn tests, kept apart from the tests so that the X library's
// names (Window, None, Status ...) stay out of them.
#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace simhost::testing {
namespace {

// The property's 32-bit items (longs, as the X library hands them), empty when it is not set.
std::vector<long> longs_of(Display* connection, ::Window window, const char* property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // XGetWindowProperty: Success with the items of any type; format 0 when it is not set.
    if (XGetWindowProperty(connection, window, XInternAtom(connection, property, False), 0, 16, False,
                           AnyPropertyType, &type, &format, &items, &left, &data) == Success &&
        format == 32) {
        const long* first = reinterpret_cast<const long*>(data);
        values.assign(first, first + items);
    }
    if (data != nullptr) XFree(data);
    return values;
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
    const auto deadline = std::chrono::steady_clock::now() + kShowLimit;
    std::string failure;
    while (longs_of(connection, probe, "_NET_FRAME_EXTENTS").empty()) {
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

MapRequests::MapRequests(const PrivateDisplay& display)
{
    connection_ = XOpenDisplay(display.name().c_str());
    if (connection_ == nullptr) throw std::runtime_error("cannot open " + display.name());
    Display* connection = connection_;
    // XSelectInput with SubstructureRedirectMask: the server hands this client the requests
    // to map and configure the root's children instead of carrying them out.
    const ::Window root = DefaultRootWindow(connection);
    XSelectInput(connection, root, SubstructureRedirectMask);
    // It names a supporting window, as a manager that follows the window manager protocol
    // does (openbox too): the toolkit then asks to activate a window by a message to the
    // manager instead of asking to map it again.
    ::Window supporting = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    for (::Window named : {root, supporting})
        XChangeProperty(connection, named, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&supporting), 1);
    XSync(connection, False);
    thread_ = std::thread([this] { serve(); });
}

MapRequests::~MapRequests()
{
    stopping_ = true;
    thread_.join();
    XCloseDisplay(connection_);
}

std::vector<MapRequests::Request> MapRequests::of(const std::string& title) const
{
    std::scoped_lock held(lock_);
    std::vector<Request> found;
    for (const Request& request : requests_)
        if (request.title == title) found.push_back(request);
    return found;
}

void MapRequests::serve()
{
    Display* connection = connection_;
    while (!stopping_) {
        if (XPending(connection) == 0) {
            // Wakes for what the server sends, and now and then to see whether to stop.
            pollfd readable{ConnectionNumber(connection), POLLIN, 0};
            poll(&readable, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == ConfigureRequest) {
            // As asked: the test's windows place themselves.
            const XConfigureRequestEvent& asked = event.xconfigurerequest;
            XWindowChanges changes{asked.x,          asked.y,      asked.width, asked.height, asked.border_width,
                                   asked.above,      asked.detail};
            XConfigureWindow(connection, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
        } else if (event.type == MapRequest) {
            const ::Window window = event.xmaprequest.window;
            Request request;
            request.window = window;
            char* title = nullptr;
            // XFetchName: the window's WM_NAME, to be freed; false when it has none.
            if (XFetchName(connection, window, &title) != 0 && title != nullptr) {
                request.title = title;
                XFree(title);
            }
            for (long type : longs_of(connection, window, "_NET_WM_WINDOW_TYPE")) {
                // XGetAtomName: the atom's name, to be freed.
                char* name = XGetAtomName(connection, static_cast<Atom>(type));
                if (name != nullptr) {
                    request.window_type = name;
                    XFree(name);
                }
            }
            request.motif_hints = longs_of(connection, window, "_MOTIF_WM_HINTS");
            {
                std::scoped_lock held(lock_);
                requests_.push_back(std::move(request));
            }
            XMapWindow(connection, window);
        }
        XFlush(connection);
    }
}

}  // namespace simhost::testing
