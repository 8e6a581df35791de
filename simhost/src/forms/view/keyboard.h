// The keys that act on a window as a whole rather than on the focused control: Tab and
// Shift+Tab move the focus in the window's tab order, Enter clicks the default button
// (or the focused button), Escape the cancel button.
#pragma once

class Form;

namespace simhost::forms::view {

// Acts on the key of the toolkit's current event; false when it is none of those keys.
bool handle_window_key(const Form& form);

}  // namespace simhost::forms::view
