/*
 * Option buttons, check boxes and combo boxes of the forms model. Each setter stores the new state
 * and sends a change notice so the drawing host redraws the control. Option buttons and check
 * boxes then run their Click handler when their state changed. Render gives the text that shows
 * the control to the operator.
 */
#include <stdexcept>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/control_text.h"
#include "simhost/forms.h"

using simhost::forms::disabled_mark;
using simhost::forms::notify_changed;
using simhost::forms::without_access_keys;

OptionButton::OptionButton(Form& form, std::string name, int index, Frame* container)
    : Control(form, std::move(name), index), container_(container)
{
}

void OptionButton::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    notify_changed(*this);
}

void OptionButton::SetValue(BOOL value)
{
    if (!value) {
        value_ = FALSE;
        notify_changed(*this);
        return;
    }
    bool wasSelected = value_ != FALSE;
    // Option buttons form a group when they sit on the same form with the same container, nullptr
    // meaning the form itself. Selecting one clears every other selected button in the group, and
    // each cleared button gets its own notice.
    for (Control* control : Parent().Controls()) {
        auto* other = dynamic_cast<OptionButton*>(control);
        if (other != nullptr && other != this && other->container_ == container_ && other->value_) {
            other->value_ = FALSE;
            notify_changed(*other);
        }
    }
    value_ = TRUE;
    notify_changed(*this);
    // Click runs only when the button was not selected before, and it is passed the button's
    // index. Selecting a selected button again only sends the notice again.
    if (!wasSelected && Click) Click(Index());
}

std::string OptionButton::Render() const
{
    return std::string(value_ ? "(o) " : "( ) ") + without_access_keys(caption_) + disabled_mark(*this);
}

void CheckBox::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    notify_changed(*this);
}

void CheckBox::SetValue(int value)
{
    if (value < vbUnchecked || value > 2) throw std::invalid_argument("a check box's value is 0, 1 or 2");
    // Setting the value it already has sends no notice and runs no Click.
    if (value == value_) return;
    value_ = value;
    notify_changed(*this);
    if (Click) Click();
}

std::string CheckBox::Render() const
{
    static constexpr const char* kBoxes[] = {"[ ] ", "[x] ", "[-] "};
    // The value, checked above to be 0, 1 or 2, picks the box; a value of 2 draws "[-] ".
    return kBoxes[value_] + without_access_keys(caption_) + disabled_mark(*this);
}

void ComboBox::AddItem(std::string item)
{
    items_.push_back(std::move(item));
    notify_changed(*this);
}

const std::string& ComboBox::List(int index) const
{
    if (index < 0 || index >= ListCount()) throw std::out_of_range("no item " + std::to_string(index) + " in " + Name());
    return items_[static_cast<std::size_t>(index)];
}

void ComboBox::SetListIndex(int index)
{
    // An index of -1 is accepted and means no item is chosen, which Text shows as an empty string.
    if (index < -1 || index >= ListCount()) {
        throw std::invalid_argument("no item " + std::to_string(index) + " in " + Name());
    }
    listIndex_ = index;
    notify_changed(*this);
}

std::string ComboBox::Text() const
{
    return listIndex_ >= 0 ? items_[static_cast<std::size_t>(listIndex_)] : std::string();
}

BOOL ComboBox::SetText(const std::string& text)
{
    // The first item that is equal apart from case is chosen. When no item matches, the choice
    // stays as it was and no notice is sent.
    for (int index = 0; index < ListCount(); ++index) {
        if (simhost::forms::equal_ignoring_case(items_[static_cast<std::size_t>(index)], text)) {
            listIndex_ = index;
            notify_changed(*this);
            return TRUE;
        }
    }
    return FALSE;
}

std::string ComboBox::Render() const
{
    return Name() + ": <" + Text() + ">" + disabled_mark(*this);
}
