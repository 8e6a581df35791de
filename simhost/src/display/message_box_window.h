// MessageBoxA as a modal window on the display: the caption and text as given, a sign,
// and a row of buttons of which the default one has the focus.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace simhost::display {

struct MessageBoxButton {
    int id;
    std::string label;
};

struct MessageBoxContent {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8; line breaks and blanks kept
    std::string icon;     // "stop", "question", "exclamation", "information" or ""
    std::vector<MessageBoxButton> buttons;
    std::size_t defaultButton = 0;
    // What Escape and the title bar's close give; nullopt: the box cannot be dismissed so.
    std::optional<int> dismissAnswer;
};

// Shows the box on the thread that owns the toolkit and waits until a button closes it;
// returns that button's id. Only while drawing().
int show_message_box(const MessageBoxContent& box);

}  // namespace simhost::display
