#include "forms/view/window_host.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "display/display.h"
#include "display/keyboard_focus.h"
#include "display/paint_now.h"
#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/form_screen.h"
#include "forms/operator_actions.h"
#include "forms/program_state.h"
#include "forms/timers.h"
#include "forms/view/control_view.h"
#include "forms/view/event_path.h"
#include "forms/view/focus_sync.h"
#include "forms/view/form_window.h"
#include "forms/view/late_input.h"
#include "forms/view/option_groups.h"
#include "kernel/blocking.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// How often a long event's progress bar is drawn: often enough to be seen moving, seldom
// enough not to slow the work it shows.
constexpr auto kProgressPaintInterval = std::chrono::milliseconds(100);

// Gathers the model's change notices and, after each action, brings the windows that
// they name up to date; keeps the one toolkit timeout that runs the next timer tick.
class WindowHost final : public ChangeListener {
public:
    WindowHost()
    {
        listen_to_changes(this);
        after_each_action([this] { bring_up_to_date(); });
        // A handler that hides or shows a window and then waits (for a program it started)
        // leaves the screen as it would be after the handler, not frozen as before it.
        kernel::before_blocking_run([this] {
            if (program_state().eventDepth > 0) redraw_now();
        });
    }
    ~WindowHost()
    {
        kernel::before_blocking_run(nullptr);
        Fl::remove_timeout(&WindowHost::tick, this);
        after_each_action(nullptr);
        listen_to_changes(nullptr);
        // The windows leave the screen with the program, not whenever the process next
        // talks to the display.
        windows_.clear();
        Fl::flush();
    }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void window_changed(const Form& form) override
    {
        changedForms_.insert(&form);
        // Loading or unloading a window starts or stops its timers.
        arm_next_tick();
    }
    void control_changed(const Control& control) override
    {
        changedControls_.insert(&control);
        // A timer started inside a handler ticks in any dialog that the handler opens next.
        if (dynamic_cast<const FormTimer*>(&control) != nullptr) arm_next_tick();
        // The program's thread is busy in the event until it returns to the loop: the
        // progress bar it moves is drawn from here, now and then.
        if (dynamic_cast<const ProgressBar*>(&control) != nullptr && program_state().eventDepth > 0 &&
            std::chrono::steady_clock::now() - lastPaint_ >= kProgressPaintInterval) {
            redraw_now();
        }
    }
    void redraw_now() override
    {
        bring_up_to_date();
        display::paint_now();
        lastPaint_ = std::chrono::steady_clock::now();
    }

    void bring_up_to_date()
    {
        auto forms = std::exchange(changedForms_, {});
        auto controls = std::exchange(changedControls_, {});
        for (const Form* form : forms) {
            if (FormWindow* window = window_for(*form)) window->show_window_state();
        }
        for (const Control* control : controls) {
            auto found = windows_.find(&control->Parent());
            if (found != windows_.end()) found->second->show_control_state(*control);
        }
        raise_front_window(forms);
        show_focus();
        arm_next_tick();
    }

private:
    // The window of the form, made when the form is first shown; nullptr while it never was.
    FormWindow* window_for(const Form& form)
    {
        if (auto found = windows_.find(&form); found != windows_.end()) return found->second.get();
        if (!form.Visible()) return nullptr;
        return windows_.emplace(&form, std::make_unique<FormWindow>(form)).first->second.get();
    }

    // The window shown last comes in front, as the model's order says, with the keyboard
    // (unless a dialog over it has it); the first control in its tab order has the focus
    // when none of its controls has it yet.
    void raise_front_window(const std::set<const Form*>& changed)
    {
        const auto& order = program_state().frontToBack;
        if (order.empty() || !changed.contains(order.front())) return;
        auto found = windows_.find(order.front());
        if (found == windows_.end()) return;
        // Fl_Window::show on a shown window raises it.
        found->second->show();
        if (Fl::modal() != nullptr) return;
        display::give_keyboard(*found->second);
        // Giving the focus is an event of its own, which waits for the handler that runs.
        const Control* focused = program_state().focused;
        if (program_state().eventDepth > 0 || (focused != nullptr && &focused->Parent() == order.front())) return;
        if (const Control* first = first_tab_stop(*order.front())) {
            std::string name = full_name(*first);
            perform([&] { simhost::forms::focus(name); });
        }
    }

    void show_focus()
    {
        // While a dialog is open the person types into it: a timer tick behind it must not
        // take the keys back to the window that opened it.
        if (Fl::modal() != nullptr) return;
        const Control* focused = program_state().focused;
        if (focused == nullptr) return;
        auto found = windows_.find(&focused->Parent());
        if (found == windows_.end()) return;
        if (ControlView* view = found->second->view_of(*focused); view != nullptr && found->second->shown()) {
            give_toolkit_focus(view->widget());
        }
    }

    void arm_next_tick()
    {
        Fl::remove_timeout(&WindowHost::tick, this);
        auto next = next_tick_ms();
        if (!next || ended()) return;
        double seconds = static_cast<double>(std::max<int64_t>(0, *next - clock_ms())) / 1000.0;
        // Fl::add_timeout: calls back once, from the loop, after at least that long.
        Fl::add_timeout(seconds, &WindowHost::tick, this);
    }

    static void tick(void*) { perform(run_due_ticks); }

    std::set<const Form*> changedForms_;
    std::set<const Control*> changedControls_;
    std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
    std::chrono::steady_clock::time_point lastPaint_;
    LateInput lateInput_;
};

constexpr int kDisplayLostExitCode = 1;

int run_until_the_end(const std::vector<Form*>& forms, Form& startup)
{
    WindowHost host;
    perform([&] { start_program(forms, startup); });
    while (!must_stop() && !display::lost()) display::wait(display::kForever);
    if (auto failure = take_failure()) std::rethrow_exception(failure);
    // With the display gone nobody can use the windows: the program ends where it stands,
    // after the event that ran, and says so by its exit code.
    return must_stop() ? 0 : kDisplayLostExitCode;
}

}  // namespace

int run_window_host(const std::vector<Form*>& forms, Form& startup)
{
    display::set_drawing(true);
    int code = 0;
    // The program's thread owns the toolkit: message boxes drawn from its handlers run
    // their modal loops on it.
    display::run([&] {
        set_screen_pixels(Fl::w(), Fl::h());
        Fl::visible_focus(1);
        try {
            code = run_until_the_end(forms, startup);
        } catch (const std::exception& error) {
            std::cerr << "the program failed: " << error.what() << "\n";
            code = 3;
        }
    });
    return code;
}

}  // namespace simhost::forms::view
