// Screenshots that the tests of what is drawn leave in the build tree, and the checks that
// they show something: a blank or failed capture has a single colour.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "private_display.h"

namespace simhost::testing {

// <build>/screenshots/<name>.png
inline std::filesystem::path screenshot_path(const std::string& name)
{
    return std::filesystem::path(SIMHOST_SCREENSHOT_DIR) / (name + ".png");
}

// Takes the window's screenshot under `name` and returns how many colours it has. A window
// that has just appeared may not be painted yet, or only in part on a busy machine, so the
// screenshot is taken again until it shows more than `expected` colours or the backstop
// of half a minute has passed.
inline int screenshot_colours(const PrivateDisplay& display, const std::string& window, const std::string& name,
                              int expected = 1)
{
    auto file = screenshot_path(name);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        display.screenshot(file, window);
        auto counted = display.run({"identify", "-format", "%k", file.string()});
        if (counted.exit_code != 0) throw std::runtime_error("identify failed: " + counted.err);
        int colours = std::stoi(counted.out);
        if (colours > expected || std::chrono::steady_clock::now() > deadline) return colours;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The window's title as the display has it.
inline std::string window_title(const PrivateDisplay& display, const std::string& window)
{
    auto name = display.xdotool({"getwindowname", window}).out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The window's size in pixels, from xdotool's geometry ("...Geometry: 430x103").
struct WindowSize {
    int width = 0;
    int height = 0;
};
inline WindowSize window_size(const PrivateDisplay& display, const std::string& window)
{
    auto text = display.xdotool({"getwindowgeometry", window}).out;
    auto at = text.find("Geometry: ");
    if (at == std::string::npos) throw std::runtime_error("no geometry in: " + text);
    WindowSize size;
    size.width = std::stoi(text.substr(at + 10));
    size.height = std::stoi(text.substr(text.find('x', at + 10) + 1));
    return size;
}

}  // namespace simhost::testing
