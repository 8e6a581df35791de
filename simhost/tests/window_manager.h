// A window manager (openbox, where it is installed) on a private display, for the tests of
// what a title bar offers: started in the background, awaited until it handles what
// windows ask of it, and stopped by its process id when the object goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "private_display.h"

namespace simhost::testing {

class WindowManager {
public:
    static constexpr const char* kProgram = "/usr/bin/openbox";
    static bool installed() { return std::filesystem::exists(kProgram); }

    // Returns once the manager handles what windows ask of it; throws when openbox ends
    // first or does not start in time.
    explicit WindowManager(const PrivateDisplay& display);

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
