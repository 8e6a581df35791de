// A window manager (openbox, where it is installed) on a private display, for the tests of
// what a title bar offers: started in the background, awaited until it manages the
// screen, and stopped by its process id when the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "private_display.h"

namespace simhost::testing {

class WindowManager {
public:
    static constexpr const char* kProgram = "/usr/bin/openbox";
    static bool installed() { return std::filesystem::exists(kProgram); }

    explicit WindowManager(const PrivateDisplay& display) : program_(display.start({kProgram}))
    {
        // A manager that runs sets the root window's _NET_SUPPORTING_WM_CHECK.
        auto deadline = std::chrono::steady_clock::now() + kShowLimit;
        while (display.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") ==
               std::string::npos) {
            if (!program_->running()) throw std::runtime_error("openbox ended: " + program_->errors());
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("openbox did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    std::unique_ptr<BackgroundProgram> program_;  // killed by its process id when it goes
};

// What the window manager lets the person do with the window (_NET_WM_ALLOWED_ACTIONS, as
// xprop prints it: "_NET_WM_ACTION_MOVE, _NET_WM_ACTION_CLOSE, ...").
inline std::string allowed_actions(const PrivateDisplay& display, const std::string& window)
{
    return display.run({"xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"}).out;
}

}  // namespace simhost::testing
