// A window manager (openbox, where it is installed) on a private display, for the tests of
// what a title bar offers: started in the background, awaited until it handles what
// windows ask of it, and stopped by its process id when the object goes.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "private_display.h"

struct _XDisplay;  // the X library's Display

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

// A window manager of the test's own, in place of openbox: it is asked to map every top-level
// window, notes what the window says of itself at that moment (when a window manager reads
// it) and maps it. Nothing else: no frames, no focus. Only one such manager per display.
class MapRequests {
public:
    struct Request {
        unsigned long window = 0;
        std::string title;
        std::string window_type;        // the atom's name, "" when none is set
        std::vector<long> motif_hints;  // _MOTIF_WM_HINTS, empty when none are set
    };

    explicit MapRequests(const PrivateDisplay& display);
    MapRequests(const MapRequests&) = delete;
    MapRequests& operator=(const MapRequests&) = delete;
    ~MapRequests();

    // The requests of the windows with the title, in their order.
    std::vector<Request> of(const std::string& title) const;

private:
    void serve();

    _XDisplay* connection_ = nullptr;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// What the window manager lets the person do with the window (_NET_WM_ALLOWED_ACTIONS, as
// xprop prints it: "_NET_WM_ACTION_MOVE, _NET_WM_ACTION_CLOSE, ...").
inline std::string allowed_actions(const PrivateDisplay& display, const std::string& window)
{
    return display.run({"xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"}).out;
}

}  // namespace simhost::testing
