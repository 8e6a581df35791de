// What became of this process's windows, for tests to read: nothing is drawn, so a
// window's record (class, title, style, the show commands it was given) is all there is to see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/wintypes.h"

namespace simhost::user {

struct WindowRecord {
    std::string class_name;
    std::string title;
    DWORD style = 0;
    DWORD owner_thread = 0;
    bool visible = false;
    bool minimized = false;          // shown as an icon
    std::vector<int> show_commands;  // every ShowWindow, oldest first
    unsigned update_calls = 0;       // UpdateWindow calls
};

// The record of a live window; nullopt once it is gone.
std::optional<WindowRecord> window_record(HWND window);
// The live windows of a class (matched without regard to case), oldest first.
std::vector<HWND> windows_of_class(std::string_view className);

}  // namespace simhost::user
