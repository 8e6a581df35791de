/*
 * Works out Tab stops and arrow-key moves for option buttons: group_of rebuilds, on each call, the
 * list of focusable options sharing the button's container, in the window's control order, and
 * both is_tab_stop and next_in_group read that list.
 */
#include "forms/view/option_groups.h"

#include <algorithm>
#include <vector>

#include "forms/control_names.h"
#include "simhost/forms.h"

namespace simhost::forms::view {
namespace {

// The options of the button's group that can take the focus, in the tab order.
std::vector<const OptionButton*> group_of(const OptionButton& option)
{
    std::vector<const OptionButton*> group;
    for (const Control* control : option.Parent().Controls()) {
        const auto* member = dynamic_cast<const OptionButton*>(control);
        if (member != nullptr && member->Container() == option.Container() && !why_no_focus(*member))
            group.push_back(member);
    }
    return group;
}

}  // namespace

bool is_tab_stop(const Control& control)
{
    if (why_no_focus(control)) return false;
    const auto* option = dynamic_cast<const OptionButton*>(&control);
    if (option == nullptr || option->Value()) return true;
    auto group = group_of(*option);
    bool noneChosen = std::ranges::none_of(group, [](const OptionButton* member) { return member->Value() != FALSE; });
    // With options A, B and C of one frame and none chosen, only A is a stop; once B is chosen,
    // only B is.
    return noneChosen && group.front() == option;
}

const Control* first_tab_stop(const Form& form)
{
    auto found = std::ranges::find_if(form.Controls(), [](const Control* control) { return is_tab_stop(*control); });
    return found != form.Controls().end() ? *found : nullptr;
}

const OptionButton& next_in_group(const OptionButton& option, bool backwards)
{
    auto group = group_of(option);
    if (backwards) std::ranges::reverse(group);
    auto at = std::ranges::find(group, &option);
    if (at == group.end()) return option;  // it cannot take the focus itself
    ++at;
    // Wraps round: after the last of A, B, C comes A, and going backwards, after A comes C.
    return at == group.end() ? *group.front() : **at;
}

}  // namespace simhost::forms::view
