#include "display/dialog_button.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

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
    int taken = Fl_Button::handle(event);
    // The focus coming to or leaving a button moves the outline between buttons.
    if ((event == FL_FOCUS || event == FL_UNFOCUS) && window() != nullptr) window()->redraw();
    return taken;
}

bool DialogButton::pressed_by_enter() const
{
    if (Fl::focus() == this) return true;
    return isDefault_ && dynamic_cast<const DialogButton*>(Fl::focus()) == nullptr;
}

void DialogButton::draw()
{
    Fl_Button::draw();
    if (pressed_by_enter() && active_r()) draw_default_outline(*this);
}

void draw_default_outline(const Fl_Widget& button)
{
    fl_color(FL_BLACK);
    fl_rect(button.x(), button.y(), button.w(), button.h());
}

}  // namespace simhost::display
