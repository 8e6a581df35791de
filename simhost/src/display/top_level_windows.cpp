#include "display/top_level_windows.h"

#include <FL/Fl_Double_Window.H>

#include <atomic>
#include <map>
#include <memory>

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
        callback([](Fl_Widget*, void* self) { static_cast<TopLevelWindow*>(self)->closing_(); }, this);
        give_program_icon(*this);
    }

private:
    std::string title_;
    std::function<void()> closing_;
};

// Only the thread that owns the toolkit touches it. Never destroyed: that thread may still
// run while the program exits.
std::map<HWND, std::unique_ptr<TopLevelWindow>>& drawn()
{
    static auto& windows = *new std::map<HWND, std::unique_ptr<TopLevelWindow>>;
    return windows;
}

// Set once a window was drawn, so that a program that never showed one never asks the
// toolkit to withdraw one.
std::atomic<bool> g_anyDrawn{false};

}  // namespace

void show_top_level(HWND window, const TopLevelLook& look, std::function<void()> closing)
{
    serve_from_own_thread();
    g_anyDrawn = true;
    run([&] {
        auto& shown = drawn()[window];
        if (!shown) shown = std::make_unique<TopLevelWindow>(look, std::move(closing));
        if (look.iconic) shown->iconize();
        else shown->show();
    });
}

void withdraw_top_level(HWND window)
{
    if (!g_anyDrawn) return;
    run([&] { drawn().erase(window); });
}

}  // namespace simhost::display
