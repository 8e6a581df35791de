// The X display that a simhost program draws on, when it has one: which host shows a
// forms program's windows, opening the display once, and the one thread that may use the
// toolkit. Programs whose threads block in a message loop (a service's window thread) get
// a thread of the display's own that runs the toolkit's loop; everything else draws on
// the calling thread, which then owns the display.
#pragma once

#include <functional>

class Fl_Window;

namespace simhost::display {

enum class FormsHost { Operator, Window };

// The host of a forms program: the operator host when SIMHOST_OPERATOR is set (a
// script, or "-" for standard input), the window host when DISPLAY names a display that
// opens. Throws std::runtime_error naming both settings when neither holds.
FormsHost forms_host();

// Whether what a program shows (message boxes, dialogs, shown windows) is drawn: DISPLAY
// names a display that opens and SIMHOST_OPERATOR is not set, unless set_drawing said
// otherwise. Decided once per process; an operator's script always answers without a
// display. False from the moment the display is lost.
bool drawing();
// Overrides the decision: a forms program tells which host it runs with, and a test
// that drives windows in its own process turns drawing off (or on, on its own display).
void set_drawing(bool draw);

// Runs `work` on the thread that owns the toolkit and waits for it to finish: at once
// when the calling thread owns it or nobody does yet (the caller then becomes the
// owner), otherwise on the display's own thread. An exception of `work` reaches the
// caller. Only while drawing().
void run(const std::function<void()>& work);

// Starts the display's own thread, which from then on owns the toolkit and runs its
// loop, so that windows stay live while the program's threads wait in their message
// loops. Does nothing when the display's thread runs already, or when another thread
// owns the toolkit (its own loop serves the windows).
void serve_from_own_thread();

// Whether the display went away while the program used it (its server ended, or the
// connection broke). The toolkit's calls then draw nothing and return, instead of ending
// the process: a modal window ends as if closed, the windows shown with ShowWindow are
// closed as by their title bar, and the forms host ends the program. Said once on
// standard error.
bool lost();

// A wait that only what comes ends: the toolkit sleeps until the display or a timeout
// brings something, also while no window is shown.
inline constexpr double kForever = 1e20;

// Handles what the display and the toolkit's timeouts bring for up to `seconds`, on the
// thread that owns the toolkit. When the display was lost, it leaves the toolkit's loop
// from then on and, once, runs what on_lost asked for.
void wait(double seconds);

// Runs `closing` on the thread that owns the toolkit, from wait, once the display is lost.
void on_lost(std::function<void()> closing);

// Shows the window (unless it is shown already) as a modal dialog on the owning thread and
// handles events (the toolkit's timeouts too) until the window is hidden or the display is
// lost.
void run_modal(Fl_Window& window);

}  // namespace simhost::display
