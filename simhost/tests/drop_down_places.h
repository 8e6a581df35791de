// The opened list of a drawn drop-down: a shown window without a title, as wide as its
// control, just under it (the window manager knows nothing of it). Tests wait for it to
// open or go before the next click, as a person looks before clicking.
#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "private_display.h"

namespace simhost::testing {

// Its rows are 16 pixels high inside a border of 1, with the toolkit's scroll bar of 16.
inline constexpr int kDropDownRowPixels = 16;
inline constexpr int kDropDownBorderPixels = 1;

struct ScreenPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

// The opened list `width` pixels wide, in the screen's pixels, or nullopt while none is.
inline std::optional<ScreenPlace> drop_down_shown(const PrivateDisplay& display, int width)
{
    auto found = display.run({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", "^$"});
    std::istringstream ids(found.out);
    for (std::string id; std::getline(ids, id);) {
        auto shell = display.run({"xdotool", "getwindowgeometry", "--shell", id});
        if (shell.exit_code != 0) continue;  // gone in the meantime
        ScreenPlace place;
        std::istringstream lines(shell.out);
        for (std::string line; std::getline(lines, line);) {
            auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string name = line.substr(0, equals);
            int value = std::atoi(line.c_str() + equals + 1);
            if (name == "X") place.x = value;
            else if (name == "Y") place.y = value;
            else if (name == "WIDTH") place.width = value;
            else if (name == "HEIGHT") place.height = value;
        }
        if (place.width == width) return place;
    }
    return std::nullopt;
}

// Waits for the list to open; throws when it does not in time.
inline ScreenPlace await_drop_down(const PrivateDisplay& display, int width)
{
    auto deadline = std::chrono::steady_clock::now() + kShowLimit;
    for (;;) {
        if (auto place = drop_down_shown(display, width)) return *place;
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the drop-down list did not open");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits for the list to close; throws when it stays.
inline void await_drop_down_gone(const PrivateDisplay& display, int width)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (drop_down_shown(display, width)) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the drop-down list stayed open");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace simhost::testing
