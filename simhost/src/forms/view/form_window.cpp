#include "forms/view/form_window.h"

#include <FL/Fl.H>

#include "display/program_icon.h"
#include "forms/view/control_view.h"
#include "forms/view/event_path.h"
#include "forms/view/keyboard.h"
#include "forms/view/twips.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {

FormWindow::FormWindow(const Form& form)
    : Fl_Double_Window(pixels(form.Left()), pixels(form.Top()), pixels(form.Width()), pixels(form.Height())),
      form_(form)
{
    // Fl_Window::size_range with equal bounds: the window manager offers no resizing.
    size_range(w(), h(), w(), h());
    // Widgets are children in the tab order, so that the toolkit's own idea of "next"
    // never disagrees with the model's.
    for (const Control* control : form.Controls()) {
        if (ControlView* view = make_control_view(*control)) {
            views_[control] = view;
            view->show_state();
        }
    }
    end();
    simhost::display::give_program_icon(*this);
    // The close button of the title bar unloads the window, as the operator's close.
    callback([](Fl_Widget*, void* window) {
        const Form& closing = static_cast<FormWindow*>(window)->form_;
        std::string name = closing.Name();
        perform([&] { simhost::forms::close(name); });
    }, this);
}

void FormWindow::show_window_state()
{
    copy_label(form_.Caption().c_str());
    int left = pixels(form_.Left()), top = pixels(form_.Top());
    if (x() != left || y() != top) position(left, top);
    cursor(MousePointer() == vbHourglass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    if (!form_.Visible()) hide();
    else if (!shown()) show();
}

void FormWindow::show_control_state(const Control& control)
{
    if (ControlView* view = view_of(control)) view->show_state();
}

ControlView* FormWindow::view_of(const Control& control) const
{
    auto found = views_.find(&control);
    return found != views_.end() ? found->second : nullptr;
}

int FormWindow::handle(int event)
{
    // The focused widget had the key first; what it left to the window is the window's,
    // and Escape never reaches the toolkit's default of closing the window.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && handle_window_key(form_)) return 1;
    return Fl_Double_Window::handle(event);
}

}  // namespace simhost::forms::view
