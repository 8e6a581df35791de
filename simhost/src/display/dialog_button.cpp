#include "display/dialog_button.h"

#include <FL/Fl.H>

namespace simhost::display {
namespace {

bool enter_pressed()
{
    return (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
           (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) == 0;
}

}  // namespace

DialogButton::DialogButton(int x, int y, int width, int height, const char* label, std::function<void()> pressed,
                           bool isDefault)
    : Fl_Button(x, y, width, height, label), pressed_(std::move(pressed)), isDefault_(isDefault)
{
    callback([](Fl_Widget*, void* button) { static_cast<DialogButton*>(button)->pressed_(); }, this);
}

int DialogButton::handle(int event)
{
    // The focused button sees a key first; a key nobody took comes back as a shortcut.
    const bool mine = (event == FL_KEYBOARD && Fl::focus() == this) || (event == FL_SHORTCUT && isDefault_);
    if (mine && enter_pressed() && active_r()) {
        do_callback();
        return 1;
    }
    return Fl_Button::handle(event);
}

}  // namespace simhost::display
