// A window of the model drawn as a top-level toolkit window: fixed size and border, at
// the window's place, with its caption as title and a widget for each control.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <map>

class Control;
class Form;

namespace simhost::forms::view {

class ControlView;

class FormWindow final : public Fl_Double_Window {
public:
    explicit FormWindow(const Form& form);
    ~FormWindow() override;

    // The window that the X window (a number the server gave it) was, while it was shown
    // before the program hid it; nullptr for any other. Input that the person gave it then
    // may reach the toolkit only afterwards.
    static FormWindow* shown_earlier_as(unsigned long xWindow);

    const Form& form() const { return form_; }
    // Brings the window up to the model: title, place, shown or hidden, pointer.
    void show_window_state();
    // Brings one control's widget up to the model.
    void show_control_state(const Control& control);
    // The widget that draws the control, or nullptr for a control that draws nothing.
    ControlView* view_of(const Control& control) const;

    int handle(int event) override;

private:
    const Form& form_;
    std::map<const Control*, ControlView*> views_;  // widgets owned by the window
};

}  // namespace simhost::forms::view
