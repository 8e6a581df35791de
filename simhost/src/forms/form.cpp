/*
 * Form holds a window's name, size, caption, place and controls, and keeps the shared program
 * state in step with it. Show loads the form first and puts it at the front of the front-to-back
 * order. Hide takes it out of that order and drops focus from its controls. Each change that
 * alters how it looks calls notify_changed.
 */
#include <algorithm>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/form_screen.h"
#include "forms/operator_answers.h"
#include "forms/program_state.h"
#include "forms/timers.h"
#include "simhost/forms.h"

Form::Form(std::string name, LONG clientWidth, LONG clientHeight)
    : name_(std::move(name)), width_(clientWidth), height_(clientHeight)
{
}

Form::~Form()
{
    simhost::forms::forget_form(*this);
}

void Form::Load()
{
    // A second Load does nothing, so timers restart and OnLoad runs only once per load.
    if (loaded_) return;
    loaded_ = TRUE;
    simhost::forms::restart_timers(*this);
    if (OnLoad) OnLoad();
}

void Form::Show()
{
    Load();
    visible_ = TRUE;
    auto& order = simhost::forms::program_state().frontToBack;
    // Erasing before inserting keeps the form listed once even when it is shown twice.
    std::erase(order, this);
    order.insert(order.begin(), this);
    simhost::forms::notify_changed(*this);
}

void Form::Hide()
{
    visible_ = FALSE;
    auto& state = simhost::forms::program_state();
    std::erase(state.frontToBack, this);
    // Focus on a control of this form is cleared, and that control is marked changed, so no hidden
    // form keeps the focus.
    if (state.focused != nullptr && &state.focused->Parent() == this) {
        simhost::forms::notify_changed(*state.focused);
        state.focused = nullptr;
    }
    simhost::forms::notify_changed(*this);
}

void Form::Unload()
{
    if (!loaded_) return;
    // OnUnload runs while the form is still loaded and shown.
    if (OnUnload) OnUnload();
    Hide();
    loaded_ = FALSE;
}

void Form::Refresh()
{
    // The text copy is written only for a visible form; the redraw notice goes out either way.
    if (simhost::forms::echoing_to_standard_output() && visible_) {
        simhost::forms::tell_operator(simhost::forms::render_form(*this));
    }
    simhost::forms::notify_redraw_now();
}

void Form::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    simhost::forms::notify_changed(*this);
}

void Form::SetLeft(float left)
{
    left_ = left;
    simhost::forms::notify_changed(*this);
}

void Form::SetTop(float top)
{
    top_ = top;
    simhost::forms::notify_changed(*this);
}

Control* Form::FindControl(const std::string& name, int index) const
{
    auto found = std::ranges::find_if(controls_, [&](const Control* control) {
        return control->Index() == index && simhost::forms::equal_ignoring_case(control->Name(), name);
    });
    return found != controls_.end() ? *found : nullptr;
}
