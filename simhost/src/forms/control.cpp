#include <algorithm>
#include <stdexcept>

#include "forms/control_names.h"
#include "forms/program_state.h"
#include "simhost/forms.h"

Control::Control(Form& form, std::string name, int index) : form_(form), name_(std::move(name)), index_(index)
{
    form_.controls_.push_back(this);
}

Control::~Control()
{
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
}

void Control::SetFocus()
{
    if (auto reason = simhost::forms::why_no_focus(*this)) {
        throw std::logic_error(simhost::forms::full_name(*this) + " cannot take the focus: " + *reason);
    }
    auto& state = simhost::forms::program_state();
    if (state.focused == this) return;
    Control* losing = state.focused;
    if (losing != nullptr && losing->LostFocus) losing->LostFocus();
    state.focused = this;
}

BOOL Control::HasFocus() const
{
    return simhost::forms::program_state().focused == this ? TRUE : FALSE;
}
