/*
 * Base of every control. A control adds itself to its form's list when it is built and leaves the
 * list when it is destroyed. It also keeps the program-wide focus in program_state(), clearing
 * that focus when the focused control goes.
 */
#include <algorithm>
#include <stdexcept>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/program_state.h"
#include "simhost/forms.h"

Control::Control(Form& form, std::string name, int index) : form_(form), name_(std::move(name)), index_(index)
{
    form_.controls_.push_back(this);
}

Control::~Control()
{
    // The destructor uses form_, so the form must still exist when a control is destroyed.
    std::erase(form_.controls_, this);
    auto& state = simhost::forms::program_state();
    if (state.focused == this) state.focused = nullptr;
}

void Control::Move(LONG left, LONG top, LONG width, LONG height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    simhost::forms::notify_changed(*this);
}

void Control::SetEnabled(BOOL enabled)
{
    enabled_ = enabled;
    simhost::forms::notify_changed(*this);
}

void Control::SetVisible(BOOL visible)
{
    visible_ = visible;
    simhost::forms::notify_changed(*this);
}

void Control::SetFocus()
{
    // A control that is hidden, disabled or of a kind that takes no focus throws here rather than
    // take the focus.
    if (auto reason = simhost::forms::why_no_focus(*this)) {
        throw std::logic_error(simhost::forms::full_name(*this) + " cannot take the focus: " + *reason);
    }
    auto& state = simhost::forms::program_state();
    if (state.focused == this) return;
    Control* losing = state.focused;
    // The losing control's LostFocus handler runs while that control still holds the focus.
    if (losing != nullptr && losing->LostFocus) losing->LostFocus();
    // The handler may have moved the focus on; whatever held it last is drawn without it.
    if (state.focused != nullptr) simhost::forms::notify_changed(*state.focused);
    state.focused = this;
    simhost::forms::notify_changed(*this);
}

BOOL Control::HasFocus() const
{
    return simhost::forms::program_state().focused == this ? TRUE : FALSE;
}
