// The window of a modal dialog: centred on the screen, with the program's icon, and
// Escape or the title bar's close button doing what the dialog says (nothing by default).
// The window manager is told it is a dialog of a fixed size that can be moved and, only
// where the dialog says what closing does, closed: window managers that follow these hints
// show no minimise or maximise button (and no close button on a dialog that cannot close).
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <functional>

namespace simhost::display {

class DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(int width, int height, const char* title);

    // Before run_modal: what the title bar's close button (and Escape) does; without it
    // the window asks for no close button, and a close that comes anyway does nothing.
    void on_close(std::function<void()> closing) { closing_ = std::move(closing); }
    // Shows the dialog with the focus (and the keyboard) on `focus` and handles events
    // until it is hidden; the window it showed over gets the keyboard back, and a dialog
    // it showed over gets the focus back on the control that had it. On the thread that
    // owns the toolkit.
    void run_modal(Fl_Widget* focus);
    void hide() override;

private:
    std::function<void()> closing_;
    Fl_Widget_Tracker* beneath_ = nullptr;  // the window that had the focus when the dialog came
};

}  // namespace simhost::display
