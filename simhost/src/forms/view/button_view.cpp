#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include "display/dialog_button.h"
#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "forms/view/keyboard.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// A command button; its caption's "&" underlines the access key, which clicks it with
// Alt. The button that Enter presses wears a dark outline: the focused button, else the
// window's default button.
class ButtonView final : public Fl_Button, public ControlView {
public:
    explicit ButtonView(const CommandButton& button) : Fl_Button(0, 0, 1, 1), ControlView(button), button_(button)
    {
        callback([](Fl_Widget*, void* view) {
            static_cast<ButtonView*>(view)->act([](const std::string& name) { simhost::forms::click(name); });
        }, this);
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        // The access key works with Alt only, so that typing in a text box never clicks.
        if (event == FL_SHORTCUT && !Fl::event_state(FL_ALT)) return 0;
        int taken = Fl_Button::handle(event);
        if (event == FL_FOCUS) took_focus();
        // The focus coming to or leaving a button moves the outline between buttons.
        if ((event == FL_FOCUS || event == FL_UNFOCUS) && window() != nullptr) window()->redraw();
        return taken;
    }

private:
    void show_own_state() override { copy_label(button_.Caption().c_str()); }
    void draw() override
    {
        Fl_Button::draw();
        if (button_for_enter(button_.Parent()) == &button_ && active_r()) simhost::display::draw_default_outline(*this);
    }

    const CommandButton& button_;
};

}  // namespace

ControlView* make_button_view(const CommandButton& button)
{
    return new ButtonView(button);
}

}  // namespace simhost::forms::view
