// A window as the operator sees it, in text.
#pragma once

#include <string>
#include <utility>

#include "simhost/wintypes.h"

class Control;
class Form;

namespace simhost::forms {

// Where the control sits on its window, top then left, in twips: an option button is
// placed within its frame.
std::pair<LONG, LONG> top_left_on_window(const Control& control);
// Whether the control is shown on its window: visible, and so is the frame it sits in.
bool shown(const Control& control);

// The screen's size in pixels, for ScreenWidth and ScreenHeight: the window host gives
// its display's before the program starts.
void set_screen_pixels(int width, int height);

// The title line, then each visible control row by row, the focused one marked ">".
std::string render_form(const Form& form);

}  // namespace simhost::forms
