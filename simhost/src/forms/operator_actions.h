// The operator's actions that only the runtime's own hosts use: starting the program
// for a host, what the operator's output shows of an action, and typing as a person's
// keystrokes do it.
#pragma once

#include <string>
#include <vector>

#include "simhost/wintypes.h"

class Form;

namespace simhost::forms {

// As start(), leaving alone whether the process draws: the window host draws.
void start_program(const std::vector<Form*>& forms, Form& startup);

// Closes the window as the person did by its title bar while it was shown, also when the
// program, busy in a handler meanwhile, hid it before the close could be handled: it is
// unloaded all the same. Nothing happens to a window unloaded already.
void close_shown_earlier(const std::string& form);

// Gives the text box the focus and sets its text and selection as the person's last
// keystroke left them, in one event.
void edit(const std::string& textBox, const std::string& text, LONG selStart, LONG selLength);

// The text typed into the box as the box shows it, so that a password typed by a script
// never appears in the output; the text itself for any other box or name.
std::string typed_text_as_shown(const std::string& box, const std::string& text);

}  // namespace simhost::forms
