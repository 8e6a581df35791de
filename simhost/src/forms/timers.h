// The ticking of the forms' timers on the simhost clock: which ticks are due, running
// them in time order, and letting clock time pass for the operator.
#pragma once

#include <cstdint>
#include <optional>

class Form;

namespace simhost::forms {

int64_t clock_ms();  // the simhost clock's now, in milliseconds
// Starts each timer of the window counting afresh from now (the window was loaded).
void restart_timers(Form& form);
// Runs every tick that is due now, earliest first, each timer at most once.
void run_due_ticks();
// When the next tick of a running timer is due, if any timer runs.
std::optional<int64_t> next_tick_ms();
// Lets the clock time pass, running each tick as it falls due.
void pass_time(unsigned milliseconds);

}  // namespace simhost::forms
