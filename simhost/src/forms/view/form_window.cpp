#include "forms/view/form_window.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <map>

#include "display/program_icon.h"
#include "forms/operator_actions.h"
#include "forms/view/control_view.h"
#include "forms/view/event_path.h"
#include "forms/view/keyboard.h"
#include "forms/view/twips.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// The X windows of the form windows that were hidden, by their number.
std::map<unsigned long, FormWindow*>& former_windows()
{
    static std::map<unsigned long, FormWindow*> windows;
    return windows;
}

}  // namespace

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
    // The close button of the title bar unloads the window, as the operator's close; a
    // close that comes after the program hid the window was made while it was shown.
    callback([](Fl_Widget*, void* window) {
        const Form& closing = static_cast<FormWindow*>(window)->form_;
        std::string name = closing.Name();
        if (closing.Visible()) perform([&] { simhost::forms::close(name); });
        else perform([&] { simhost::forms::close_shown_earlier(name); });
    }, this);
}

FormWindow::~FormWindow()
{
    std::erase_if(former_windows(), [this](const auto& former) { return former.second == this; });
}

FormWindow* FormWindow::shown_earlier_as(unsigned long xWindow)
{
    auto found = former_windows().find(xWindow);
    return found != former_windows().end() ? found->second : nullptr;
}

void FormWindow::show_window_state()
{
    copy_label(form_.Caption().c_str());
    int left = pixels(form_.Left()), top = pixels(form_.Top());
    if (x() != left || y() != top) position(left, top);
    cursor(MousePointer() == vbHourglass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    if (!form_.Visible()) {
        // Fl_Window::hide destroys the X window; what the person did to it is still on its way.
        if (shown()) former_windows()[fl_xid(this)] = this;
        hide();
    } else if (!shown()) {
        show();
    }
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
