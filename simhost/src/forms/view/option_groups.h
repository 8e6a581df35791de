// Option buttons of one container (a frame, or the window itself) form a group, as on the
// platform: the group is one Tab stop, its chosen option, and the arrow keys move the
// choice within it.
#pragma once

class Control;
class Form;
class OptionButton;

namespace simhost::forms::view {

// Whether Tab stops at the control: any control that can take the focus, except an option
// button that is not its group's stop (the chosen option, or the first that can take the
// focus while none is chosen).
bool is_tab_stop(const Control& control);
// The window's first Tab stop in the tab order, nullptr when it has none.
const Control* first_tab_stop(const Form& form);

// The option of the group after (or before) this one in the tab order that can take the
// focus, going round the end; the option itself when it is the only one.
const OptionButton& next_in_group(const OptionButton& option, bool backwards);

}  // namespace simhost::forms::view
