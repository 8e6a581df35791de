// The keys that act on a window as a whole rather than on the focused control: Tab and
// Shift+Tab move the focus in the window's tab order, Enter presses the button it means
// (below), Escape the cancel button; neither key moves the focus.
#pragma once

class CommandButton;
class Form;

namespace simhost::forms::view {

// Acts on the key of the toolkit's current event; false when it is none of those keys.
bool handle_window_key(const Form& form);

// The button that Enter presses, which wears the dark default outline: the focused
// button, else (while no button has the focus) the window's default button; nullptr when
// there is neither.
const CommandButton* button_for_enter(const Form& form);

}  // namespace simhost::forms::view
