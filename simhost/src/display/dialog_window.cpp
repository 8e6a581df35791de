#include "display/dialog_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <array>

#include "display/dialog_font.h"
#include "display/display.h"
#include "display/keyboard_focus.h"
#include "display/program_icon.h"

namespace simhost::display {
namespace {

// The Motif window manager hints, which window managers read for the title bar's buttons.
constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmHintsDecorations = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncClose = 1L << 5;
constexpr long kMwmDecorBorder = 1L << 1;
constexpr long kMwmDecorTitle = 1L << 3;
constexpr long kMwmDecorMenu = 1L << 4;

// Tells the window manager that the window is a dialog that can be moved and, when
// `closable`, closed: nothing else (no resizing, minimising or maximising).
void mark_as_dialog(const Fl_Window& window, bool closable)
{
    ::Window xid = fl_xid(&window);
    // XInternAtom: the atom of the name, made when the server has none yet.
    Atom windowType = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialogType = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // XChangeProperty: replaces the property; format 32 data is passed as longs.
    XChangeProperty(fl_display, xid, windowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialogType), 1);
    std::array<long, 5> hints{kMwmHintsFunctions | kMwmHintsDecorations,
                              kMwmFuncMove | (closable ? kMwmFuncClose : 0),
                              kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
    Atom motifHints = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, xid, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints.data()), static_cast<int>(hints.size()));
}

// Shows the window marked as a dialog, with the keyboard. A window manager reads a
// window's type and Motif hints when it takes the window on, at the request to map it, but
// the toolkit makes and maps a window in one step (and writes Motif hints of its own). So
// the server serves only this client while the window is made, mapped and marked: the
// manager's reads, which follow the map's request, find the dialog's hints, and the window
// is mapped only once. Without a manager the keyboard is the dialog's from the moment
// another client can see it.
void show_as_dialog(Fl_Window& window, bool closable)
{
    // XGrabServer: the server handles no other client's requests until XUngrabServer.
    XGrabServer(fl_display);
    window.show();
    mark_as_dialog(window, closable);
    give_keyboard(window);
    XUngrabServer(fl_display);
    // XFlush: sends the requests now rather than at the next wait for events.
    XFlush(fl_display);
}

}  // namespace

DialogWindow::DialogWindow(int width, int height, const char* title)
    : Fl_Double_Window((Fl::w() - width) / 2, (Fl::h() - height) / 2, width, height, title)
{
    // A dialog may be the first thing a process draws; its widgets are made after the window.
    use_dialog_font();
    callback([](Fl_Widget*, void* dialog) {
        auto& self = *static_cast<DialogWindow*>(dialog);
        if (self.closing_) self.closing_();
    }, this);
}

void DialogWindow::run_modal(Fl_Widget* focus)
{
    end();
    give_program_icon(*this);
    // Fl_Window::size_range with equal bounds: a fixed size.
    size_range(w(), h(), w(), h());
    set_modal();
    // A dialog over another one (a box that says why) gives the focus back to the control
    // that had it.
    Fl_Widget* before = Fl::focus();
    // Fl_Widget_Tracker: notes when the window is deleted (a page dropped behind the dialog).
    Fl_Widget_Tracker beneath(before != nullptr ? before->top_window() : nullptr);
    beneath_ = &beneath;
    show_as_dialog(*this, closing_ != nullptr);
    if (focus != nullptr) focus->take_focus();
    display::run_modal(*this);
    beneath_ = nullptr;
    if (before != nullptr && Fl::modal() != nullptr && before->top_window() == Fl::modal()) before->take_focus();
}

void DialogWindow::hide()
{
    // The keyboard goes back before the dialog goes: without a window manager, the server
    // would hand it to the window under the pointer (or none) in between, and keys typed
    // as soon as the dialog is gone would be lost.
    Fl_Window* beneath = beneath_ != nullptr && beneath_->exists() ? beneath_->widget()->as_window() : nullptr;
    if (beneath != nullptr && beneath->shown() && shown()) give_keyboard(*beneath);
    Fl_Double_Window::hide();
}

}  // namespace simhost::display
