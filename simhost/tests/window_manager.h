// A window manager (openbox) on a private display, for the tests of what a person meets
// with one: title bars, icons, focus. Started by the test and ended with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "private_display.h"

namespace simhost::testing {

class WindowManager {
public:
    static constexpr const char* kProgram = "/usr/bin/openbox";
    static bool installed() { return std::filesystem::exists(kProgram); }

    // Starts openbox and waits until it manages the screen (it names its check window on
    // the root window).
    explicit WindowManager(const PrivateDisplay& display)
    {
        program_ = display.start({kProgram});
        auto deadline = std::chrono::steady_clock::now() + kShowLimit;
        while (display.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") == std::string::npos) {
            if (!program_->running())
                throw std::runtime_error("openbox ended at its start: " + program_->errors() + program_->output());
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("openbox did not take the screen in time: " + program_->errors());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    std::unique_ptr<BackgroundProgram> program_;
};

}  // namespace simhost::testing
