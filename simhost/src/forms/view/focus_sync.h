// The toolkit's focus follows the model's: when the program moves the focus, the widget
// of the focused control takes the toolkit's focus without that counting as a person's
// move (which would run the model's focus change a second time).
#pragma once

class Fl_Widget;

namespace simhost::forms::view {

// Gives the widget the toolkit's focus on the program's behalf.
void give_toolkit_focus(Fl_Widget& widget);
// True while give_toolkit_focus runs.
bool focus_being_synced();

}  // namespace simhost::forms::view
