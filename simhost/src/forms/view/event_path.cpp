#include "forms/view/event_path.h"

#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

struct PathState {
    std::function<void()> bringUpToDate;
    std::exception_ptr failure;
};

PathState& path_state()
{
    static PathState state;
    return state;
}

}  // namespace

void perform(const std::function<void()>& action)
{
    auto& state = path_state();
    if (must_stop()) return;
    try {
        action();
        if (state.bringUpToDate && !must_stop()) state.bringUpToDate();
    } catch (...) {
        // The end of the program was caught by the runtime already; anything else is a
        // failure of the program (or of the host) that ends the run.
        if (!ended()) state.failure = std::current_exception();
    }
    // An action that ran inside a dialog's modal loop (a timer tick) and ended the program
    // closes the dialog, so that its loop returns and the handler that opened it unwinds.
    if (must_stop()) {
        if (Fl_Window* dialog = Fl::modal()) dialog->hide();
    }
}

void after_each_action(std::function<void()> bringUpToDate)
{
    path_state().bringUpToDate = std::move(bringUpToDate);
}

bool must_stop()
{
    return ended() || path_state().failure != nullptr;
}

std::exception_ptr take_failure()
{
    return std::exchange(path_state().failure, nullptr);
}

}  // namespace simhost::forms::view
