#include "display/display.h"

#include <X11/Xlib.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/dialog_font.h"
#include "display/keyboard_focus.h"
#include "display/paint_now.h"
#include "display/retry.h"

namespace simhost::display {
namespace {

bool set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// How long a display that refuses the first connection is tried again. An X server resets
// when its last client leaves, and drops a connection it has accepted but not yet set up:
// a program that connects just then is refused once, though the display is there.
constexpr std::chrono::milliseconds kDisplayPatience{2000};

std::atomic<bool> g_lost{false};

// Xlib's handler of a broken connection. It may return: Xlib then calls the exit handler
// below, which keeps the process running.
int note_broken_connection(Display*)
{
    return 0;
}

// Instead of ending the process, as Xlib would, the display counts as lost; Xlib marks
// the connection dead, so that its later calls return at once without drawing.
void keep_running_without_display(Display* connection, void*)
{
    if (!g_lost.exchange(true))
        std::fprintf(stderr, "simhost: the display \"%s\" was lost; nothing more is drawn\n", DisplayString(connection));
}

// Opens the display of DISPLAY once; false (said once on standard error) when it does
// not open. The toolkit would end the process on a display it cannot open, so Xlib
// tries first.
//
// A window made before anything asked whether the process draws (a dialog's placement
// asks the toolkit for the screen's size) has the toolkit open the display itself: that
// connection is the one kept. A second one would take the toolkit's loop off the first,
// whose windows' events nobody would read again: the dialog would get no input, and the
// loop would wake for the unread connection without end.
bool display_opens()
{
    static const bool opened = [] {
        if (!set("DISPLAY")) return false;
        Display* connection = fl_display;
        if (connection == nullptr) {
            // XOpenDisplay: the connection, or nullptr when the server refuses or is not there.
            // The pauses are real time: the X server is outside the machine and its clock.
            try_for_a_while([&] { return (connection = XOpenDisplay(nullptr)) != nullptr; }, kDisplayPatience,
                            [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
            if (connection == nullptr) {
                std::fprintf(stderr, "simhost: the display \"%s\" does not open\n", std::getenv("DISPLAY"));
                return false;
            }
            fl_open_display(connection);
        }
        use_dialog_font();
        // XSetIOErrorHandler, XSetIOErrorExitHandler: what Xlib calls when the connection
        // breaks, the first for every connection, the second for this one.
        XSetIOErrorHandler(note_broken_connection);
        XSetIOErrorExitHandler(connection, keep_running_without_display, nullptr);
        watch_first_exposures();
        find_window_manager();
        return true;
    }();
    return opened;
}

// Who may use the toolkit: the first thread that draws, or the display's own thread.
struct Owner {
    std::mutex mutex;
    std::thread::id thread;
    bool ownThread = false;
    std::deque<std::function<void()>> pending;  // work for the display's own thread
    std::vector<std::function<void()>> onLost;  // run once, when the display is lost
    bool lossHandled = false;
};

Owner& owner()
{
    // Never destroyed: the display's thread may still run while the program exits.
    static Owner& state = *new Owner;
    return state;
}

void run_pending()
{
    auto& state = owner();
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(state.mutex);
            if (state.pending.empty()) return;
            work = std::move(state.pending.front());
            state.pending.pop_front();
        }
        work();
    }
}

// Unset (-1) until set_drawing; read by any thread that shows something.
std::atomic<int> g_drawingOverride{-1};

}  // namespace

FormsHost forms_host()
{
    if (set("SIMHOST_OPERATOR")) return FormsHost::Operator;
    if (set("DISPLAY") && display_opens()) return FormsHost::Window;
    throw std::runtime_error(
        "no host for the windows: set SIMHOST_OPERATOR to an operator script (\"-\" for standard input), or "
        "DISPLAY to an X display that opens");
}

bool drawing()
{
    int chosen = g_drawingOverride.load();
    if (chosen >= 0) return chosen == 1 && display_opens() && !lost();
    static const bool draws = !set("SIMHOST_OPERATOR") && display_opens();
    return draws && !lost();
}

void set_drawing(bool draw)
{
    g_drawingOverride.store(draw ? 1 : 0);
}

bool lost()
{
    return g_lost.load();
}

void on_lost(std::function<void()> closing)
{
    std::lock_guard lock(owner().mutex);
    owner().onLost.push_back(std::move(closing));
}

void wait(double seconds)
{
    // Fl::wait(seconds): handles what the display and the timeouts bring, sleeping until
    // one does or the time is up.
    Fl::wait(seconds);
    if (!lost()) return;
    std::vector<std::function<void()>> closings;
    {
        std::lock_guard lock(owner().mutex);
        if (owner().lossHandled) return;
        owner().lossHandled = true;
        closings = std::exchange(owner().onLost, {});
    }
    // The dead connection reads as ready forever: the loop would spin on it.
    Fl::remove_fd(ConnectionNumber(fl_display));
    for (const auto& closing : closings) closing();
}

void run(const std::function<void()>& work)
{
    auto& state = owner();
    bool here;
    {
        std::lock_guard lock(state.mutex);
        if (state.thread == std::thread::id()) state.thread = std::this_thread::get_id();
        here = state.thread == std::this_thread::get_id();
    }
    if (here) {
        work();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard lock(state.mutex);
        state.pending.push_back([&work, done] {
            try {
                work();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        });
    }
    Fl::awake();
    finished.get();
}

void serve_from_own_thread()
{
    auto& state = owner();
    std::promise<void> started;
    {
        std::lock_guard lock(state.mutex);
        if (state.ownThread || state.thread != std::thread::id()) return;
        state.ownThread = true;
        std::thread([&started] {
            {
                std::lock_guard lock(owner().mutex);
                owner().thread = std::this_thread::get_id();
            }
            // Lets other threads wake the loop with Fl::awake.
            Fl::lock();
            started.set_value();
            for (;;) {
                wait(1.0);
                run_pending();
            }
        }).detach();
    }
    started.get_future().wait();
}

void run_modal(Fl_Window& window)
{
    window.set_modal();
    // A window shown already is not asked to be mapped again: a window manager that has
    // not yet taken it on would be asked twice.
    if (!window.shown()) window.show();
    while (window.shown() && !lost()) wait(kForever);
    // A lost display ends the dialog unanswered: the caller takes its default.
    if (lost()) window.hide();
    // The caller may work a while before the toolkit's loop runs again; the window must not
    // linger on the screen until then.
    Fl::flush();
}

}  // namespace simhost::display
