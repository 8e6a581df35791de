#include "display/top_level_windows.h"

#include <X11/Xlib.h>

#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "display/display.h"
#include "display/program_icon.h"

namespace simhost::display {
namespace {

class TopLevelWindow : public Fl_Double_Window {
public:
    TopLevelWindow(const TopLevelLook& look, std::function<void()> closing)
        : Fl_Double_Window(look.width, look.height), title_(look.title), closing_(std::move(closing))
    {
        end();
        label(title_.c_str());
        color(FL_WHITE);
        // The window procedure decides whether the window goes, not the toolkit.
        callback([](Fl_Widget*, void* self) { static_cast<TopLevelWindow*>(self)->close(); }, this);
        give_program_icon(*this);
    }

    // What the close button of the title bar does.
    void close() { closing_(); }

private:
    std::string title_;
    std::function<void()> closing_;
};

// Every window that a program showed, drawn or (minimized without a window manager) not.
// Only the thread that owns the toolkit touches them. Never destroyed: that thread may
// still run while the program exits.
std::map<HWND, std::unique_ptr<TopLevelWindow>>& drawn()
{
    static auto& windows = *new std::map<HWND, std::unique_ptr<TopLevelWindow>>;
    return windows;
}

// Set once a window was drawn, so that a program that never showed one never asks the
// toolkit to withdraw one.
std::atomic<bool> g_anyDrawn{false};

// Whether a window manager runs on the screen: it owns the selection WM_S<screen>.
bool window_manager_runs()
{
    const std::string selection = "WM_S" + std::to_string(fl_screen);
    // XInternAtom: the atom of the name. XGetSelectionOwner: the owner's window, None when
    // nobody owns the selection.
    return XGetSelectionOwner(fl_display, XInternAtom(fl_display, selection.c_str(), False)) != None;
}

// Without a display nobody can use the windows any more: each is closed as by its title
// bar, so that its program ends the way it ends when the person closes it.
void close_every_window()
{
    for (auto& [handle, window] : drawn()) window->close();
}

}  // namespace

void show_top_level(HWND window, const TopLevelLook& look, std::function<void()> closing)
{
    serve_from_own_thread();
    if (!g_anyDrawn.exchange(true)) on_lost(close_every_window);
    run([&] {
        auto& shown = drawn()[window];
        if (!shown) shown = std::make_unique<TopLevelWindow>(look, std::move(closing));
        if (!look.iconic) shown->show();
        // Fl_Window::iconize: maps a new window in the iconic state, which the window
        // manager shows as an icon, or iconifies a shown one.
        else if (window_manager_runs()) shown->iconize();
        // Nobody draws icons without a window manager: a minimized window stays off the
        // screen rather than show as an empty window.
        else shown->hide();
    });
}

void withdraw_top_level(HWND window)
{
    if (!g_anyDrawn) return;
    run([&] { drawn().erase(window); });
}

}  // namespace simhost::display
