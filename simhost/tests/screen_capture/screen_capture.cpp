// The drawn tests' screenshot: what the screen shows in a window's place (or the whole
// screen), written as a binary PPM file. It only reads the screen: it never grabs the server
// or the pointer and waits for no event, so it cannot hold up the programs it looks at, and
// a window that has gone is an error, not a question to the person.
//
// Usage: simhost_screen_capture <window id|root> <file.ppm>
// Exit code 0 once the file is written; 1 with a message when the display, the window or
// the screen cannot be read; 2 for a wrong command line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Set by the error handler: the X library's default one would end the program without a
// word of which window was meant.
std::string g_lastError;

int note_error(Display* connection, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(connection, error->error_code, text, sizeof text);
    g_lastError = text;
    return 0;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "simhost_screen_capture: %s\n", why.c_str());
    return 1;
}

// Where the visual keeps one colour in a pixel: its lowest bit and its width.
struct Channel {
    int shift = 0;
    unsigned long mask = 0;
    explicit Channel(unsigned long visualMask) : mask(visualMask)
    {
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
    }
    unsigned char of(unsigned long pixel) const
    {
        return mask == 0 ? 0 : static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / mask);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: simhost_screen_capture <window id|root> <file.ppm>\n");
        return 2;
    }
    const std::string which = argv[1];
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr) return fail("cannot open the display");
    XSetErrorHandler(note_error);
    const Window root = DefaultRootWindow(connection);
    Window window = root;
    if (which != "root") {
        char* end = nullptr;
        window = std::strtoul(which.c_str(), &end, 0);
        if (end == which.c_str() || *end != '\0') return fail("not a window id: " + which);
    }

    // XGetWindowAttributes: nonzero with the window's size; 0 (and BadWindow) once it has gone.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection, window, &attributes) == 0)
        return fail("no window " + which + ": " + g_lastError);
    if (attributes.map_state != IsViewable) return fail("the window " + which + " is not shown");
    // XTranslateCoordinates: True with the window's corner on the root window.
    int left = 0, top = 0;
    Window child = 0;
    if (!XTranslateCoordinates(connection, window, root, 0, 0, &left, &top, &child))
        return fail("the window " + which + " is on another screen");

    // The screen is read from the root window, so that a window partly off the screen is not
    // an error: what lies off the screen stays black, and the picture keeps the window's size.
    const int width = attributes.width, height = attributes.height;
    const int screenWidth = DisplayWidth(connection, DefaultScreen(connection));
    const int screenHeight = DisplayHeight(connection, DefaultScreen(connection));
    const int fromX = std::max(left, 0), fromY = std::max(top, 0);
    const int toX = std::min(left + width, screenWidth), toY = std::min(top + height, screenHeight);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3, 0);
    if (fromX < toX && fromY < toY) {
        // XGetImage: the pixels of the rectangle, or null (and the error noted) when it
        // cannot be read.
        XImage* image = XGetImage(connection, root, fromX, fromY, toX - fromX, toY - fromY, AllPlanes, ZPixmap);
        if (image == nullptr) return fail("cannot read the screen: " + g_lastError);
        const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
        for (int y = 0; y < toY - fromY; ++y)
            for (int x = 0; x < toX - fromX; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                unsigned char* out = &rgb[(static_cast<std::size_t>(fromY - top + y) * width + (fromX - left + x)) * 3];
                out[0] = red.of(pixel);
                out[1] = green.of(pixel);
                out[2] = blue.of(pixel);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(connection);

    std::ofstream file(argv[2], std::ios::binary);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    file.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!file.flush()) return fail(std::string("cannot write ") + argv[2]);
    return 0;
}
