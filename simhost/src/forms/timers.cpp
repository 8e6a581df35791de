#include "forms/timers.h"

#include <chrono>

#include "forms/change_notices.h"
#include "forms/program_state.h"
#include "kernel/clock_state.h"
#include "simhost/clock.h"
#include "simhost/forms.h"
#include "simhost/kernel.h"

namespace simhost::forms {
namespace {

bool running(const FormTimer& timer)
{
    return timer.Enabled() && timer.Interval() > 0 && timer.Parent().Loaded();
}

// The running timer due earliest, among the registered windows.
FormTimer* earliest_timer()
{
    FormTimer* earliest = nullptr;
    for (Form* form : program_state().forms) {
        for (Control* control : form->Controls()) {
            auto* timer = dynamic_cast<FormTimer*>(control);
            if (timer != nullptr && running(*timer) && (earliest == nullptr || timer->due_ms < earliest->due_ms)) {
                earliest = timer;
            }
        }
    }
    return earliest;
}

// Moves the clock to the instant: the manual clock is advanced; on the others the
// caller sleeps until then.
void move_clock_to(int64_t instant)
{
    int64_t now = clock_ms();
    if (instant <= now) return;
    bool manual = !clock_state::real_deadline(clock::now()).has_value();
    if (manual) {
        clock::advance(std::chrono::milliseconds(instant - now));
    } else {
        Sleep(static_cast<DWORD>(instant - now));
    }
}

}  // namespace

int64_t clock_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
}

void restart_timers(Form& form)
{
    for (Control* control : form.Controls()) {
        if (auto* timer = dynamic_cast<FormTimer*>(control)) timer->due_ms = clock_ms() + timer->Interval();
    }
}

void run_due_ticks()
{
    auto& state = program_state();
    while (!state.ended) {
        FormTimer* timer = earliest_timer();
        int64_t now = clock_ms();
        if (timer == nullptr || timer->due_ms > now) return;
        // The next tick counts from this one: ticks that were missed are not made up.
        timer->due_ms = now + timer->Interval();
        if (timer->Tick) run_event(timer->Tick);
    }
}

std::optional<int64_t> next_tick_ms()
{
    FormTimer* timer = earliest_timer();
    if (timer == nullptr) return std::nullopt;
    return timer->due_ms;
}

void pass_time(unsigned milliseconds)
{
    int64_t until = clock_ms() + milliseconds;
    run_due_ticks();
    while (!program_state().ended) {
        auto next = next_tick_ms();
        if (!next || *next > until) break;
        move_clock_to(*next);
        run_due_ticks();
    }
    move_clock_to(until);
    run_due_ticks();
}

}  // namespace simhost::forms

void FormTimer::SetInterval(UINT milliseconds)
{
    interval_ = milliseconds;
    due_ms = simhost::forms::clock_ms() + milliseconds;
    simhost::forms::notify_changed(*this);
}

std::string FormTimer::Render() const
{
    return "";
}

// DoEvents: runs the timer ticks that are due, then returns.
void DoEvents()
{
    simhost::forms::run_due_ticks();
}
