/*
 * Asks the window with the given decimal id to close, as a title bar's close button does, by
 * sending a WM_PROTOCOLS message that carries WM_DELETE_WINDOW; returns false only when the
 * display cannot be opened.
 */
#include "close_by_title_bar.h"

#include <X11/Xlib.h>

bool CloseByTitleBar(const std::string& displayName, const std::string& window)
{
    Display* connection = XOpenDisplay(displayName.c_str());
    if (connection == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
    // Closing the connection flushes the event that was sent.
    XCloseDisplay(connection);
    return true;
}
