// A control of the model drawn as a toolkit widget. The widget shows the control's state
// whenever the model says the control changed, and hands what a person does with it to
// the operator's actions, so that a click or a key press runs exactly as the operator's.
#pragma once

#include <functional>
#include <string>

class Control;
class Fl_Widget;

namespace simhost::forms::view {

class ControlView {
public:
    explicit ControlView(const Control& control) : control_(control) {}
    virtual ~ControlView() = default;
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    const Control& control() const { return control_; }
    virtual Fl_Widget& widget() = 0;

    // Brings the widget up to the control's state: place, visibility, enabled state, and
    // what the control of its kind shows.
    void show_state();

protected:
    virtual void show_own_state() = 0;
    // Carries out the person's action on the control when a person could use it now;
    // what the operator would be refused is not offered to a person either.
    void act(const std::function<void(const std::string& name)>& action) const;
    // The widget took the toolkit's focus: the model's focus follows it.
    void took_focus() const;

private:
    const Control& control_;
};

// The widget for the control, made in the toolkit's current group (which owns it), or
// nullptr for a control that draws nothing (timers, dialogs, image lists).
ControlView* make_control_view(const Control& control);

}  // namespace simhost::forms::view
