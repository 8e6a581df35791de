/*
 * Names and checks used on the operator's side: full names built from form, control and index,
 * comparison that ignores case, the reasons a control cannot be used or focused, and captions with
 * their access-key marks removed.
 */
#include "forms/control_names.h"

#include <algorithm>
#include <cctype>

#include "simhost/forms.h"

namespace simhost::forms {
namespace {

bool kind_takes_focus(const Control& control)
{
    // Only these six kinds of control can take the focus; any other kind cannot.
    return dynamic_cast<const CommandButton*>(&control) != nullptr || dynamic_cast<const TextBox*>(&control) != nullptr ||
           dynamic_cast<const OptionButton*>(&control) != nullptr || dynamic_cast<const CheckBox*>(&control) != nullptr ||
           dynamic_cast<const ComboBox*>(&control) != nullptr || dynamic_cast<const ListView*>(&control) != nullptr;
}

}  // namespace

std::string full_name(const Control& control)
{
    std::string name = control.Parent().Name() + "." + control.Name();
    // A negative index means the control is not part of an array, so "frm1.label1" gets no
    // parentheses.
    if (control.Index() >= 0) name += "(" + std::to_string(control.Index()) + ")";
    return name;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // Strings of different lengths are never equal. Each byte is cast to unsigned char so that
    // std::tolower never receives a negative value.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> why_unreachable(const Control& control)
{
    const Form& form = control.Parent();
    // A hidden window is reported before the control's own state, and hidden is reported before
    // disabled. For an option button, the state of its frame counts as its own.
    if (!form.Visible()) return "its window " + form.Name() + " is not shown";
    const auto* option = dynamic_cast<const OptionButton*>(&control);
    const Frame* frame = option != nullptr ? option->Container() : nullptr;
    if (!control.Visible() || (frame != nullptr && !frame->Visible())) return std::string("it is hidden");
    if (!control.Enabled() || (frame != nullptr && !frame->Enabled())) return std::string("it is disabled");
    return std::nullopt;
}

std::optional<std::string> why_no_focus(const Control& control)
{
    if (!kind_takes_focus(control)) return std::string("it is not a control that takes the focus");
    return why_unreachable(control);
}

std::string without_access_keys(std::string_view caption)
{
    std::string shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // Worked through: "&File" gives "File", "A&&B" gives "A&B", and a trailing "&" adds
            // nothing.
            if (i + 1 < caption.size() && caption[i + 1] == '&') shown += '&';
            ++i;
            if (i < caption.size() && caption[i] != '&') shown += caption[i];
            continue;
        }
        shown += caption[i];
    }
    return shown;
}

}  // namespace simhost::forms
