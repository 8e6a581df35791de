// The four signs a message box can carry, drawn with the toolkit's shapes (no image files).
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

namespace simhost::display {

// A 32 by 32 sign: "stop", "question", "exclamation" or "information".
class MessageBoxIcon : public Fl_Widget {
public:
    MessageBoxIcon(int x, int y, std::string kind);
    void draw() override;

private:
    std::string kind_;
};

}  // namespace simhost::display
