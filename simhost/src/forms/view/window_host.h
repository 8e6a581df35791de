// The window host: the forms program drawn on the display and used by a person. It runs
// the program from its start-up window until the program ends.
#pragma once

#include <vector>

class Form;

namespace simhost::forms::view {

// Shows the start-up window and handles the person's input and the timers until the
// program ends. Returns RunForms's exit code: 0 after the program ended, 3 after a
// failure (told on standard error), 1 when the display was lost.
int run_window_host(const std::vector<Form*>& forms, Form& startup);

}  // namespace simhost::forms::view
