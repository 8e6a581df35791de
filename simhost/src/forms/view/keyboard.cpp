#include "forms/view/keyboard.h"

#include <FL/Fl.H>

#include <algorithm>
#include <vector>

#include "forms/control_names.h"
#include "forms/view/event_path.h"
#include "forms/view/option_groups.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// The Tab stop after (or before) the focused control in the tab order, going round the
// end; nullptr when there is none.
const Control* next_in_tab_order(const Form& form, bool backwards)
{
    std::vector<const Control*> order(form.Controls().begin(), form.Controls().end());
    if (backwards) std::ranges::reverse(order);
    auto focused = std::ranges::find_if(order, [](const Control* control) { return control->HasFocus() != FALSE; });
    std::size_t start = focused == order.end() ? order.size() - 1 : static_cast<std::size_t>(focused - order.begin());
    for (std::size_t step = 1; step <= order.size(); ++step) {
        const Control* candidate = order[(start + step) % order.size()];
        if (is_tab_stop(*candidate)) return candidate;
    }
    return nullptr;
}

// The window's button that holds the role (default or cancel), if any.
const CommandButton* button_with_role(const Form& form, BOOL (CommandButton::*role)() const)
{
    for (const Control* control : form.Controls()) {
        const auto* button = dynamic_cast<const CommandButton*>(control);
        if (button != nullptr && (button->*role)()) return button;
    }
    return nullptr;
}

// Presses the button as its key does: the focus stays where it is, so a text box's
// LostFocus check does not run before the button's Click.
void press(const CommandButton* button)
{
    if (button == nullptr || why_unreachable(*button)) return;
    std::string name = full_name(*button);
    perform([&] { simhost::forms::press(name); });
}

}  // namespace

bool handle_window_key(const Form& form)
{
    if (Fl::event_state(FL_ALT | FL_CTRL | FL_META)) return false;
    switch (Fl::event_key()) {
    case FL_Tab:
        if (form.Controls().empty()) return true;
        if (const Control* next = next_in_tab_order(form, Fl::event_state(FL_SHIFT) != 0)) {
            std::string name = full_name(*next);
            perform([&] { simhost::forms::focus(name); });
        }
        return true;
    case FL_Enter:
    case FL_KP_Enter: press(button_for_enter(form)); return true;
    case FL_Escape: press(button_with_role(form, &CommandButton::Cancel)); return true;
    default: return false;
    }
}

const CommandButton* button_for_enter(const Form& form)
{
    for (const Control* control : form.Controls()) {
        const auto* button = dynamic_cast<const CommandButton*>(control);
        if (button != nullptr && button->HasFocus()) return button;
    }
    return button_with_role(form, &CommandButton::Default);
}

}  // namespace simhost::forms::view
