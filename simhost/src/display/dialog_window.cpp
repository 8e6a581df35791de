#include "display/dialog_window.h"

#include <FL/Fl.H>

#include "display/display.h"
#include "display/program_icon.h"

namespace simhost::display {

DialogWindow::DialogWindow(int width, int height, const char* title)
    : Fl_Double_Window((Fl::w() - width) / 2, (Fl::h() - height) / 2, width, height, title)
{
    callback([](Fl_Widget*, void* dialog) {
        auto& self = *static_cast<DialogWindow*>(dialog);
        if (self.closing_) self.closing_();
    }, this);
}

void DialogWindow::run_modal(Fl_Widget* focus)
{
    end();
    give_program_icon(*this);
    set_modal();
    show();
    if (focus != nullptr) focus->take_focus();
    display::run_modal(*this);
}

}  // namespace simhost::display
