// Where every toolkit callback of the window host enters the program: through the
// operator's actions and the runtime's event path, so that EndProgram and errors behave
// as they do with the operator. No exception crosses the toolkit's frames: the first one
// is kept, the host's loop stops, and the host reports it once the loop is over.
#pragma once

#include <exception>
#include <functional>

namespace simhost::forms::view {

// Carries out a person's action (a click, a key, a timer's tick), then brings the
// windows up to date. Does nothing once the program has ended or failed.
void perform(const std::function<void()>& action);

// What runs after each action; the host sets it for as long as it runs.
void after_each_action(std::function<void()> bringUpToDate);

// Whether the host's loop must stop: the program ended, or an action failed.
bool must_stop();
// The exception that an action ended with, if any; taking it forgets it.
std::exception_ptr take_failure();

}  // namespace simhost::forms::view
