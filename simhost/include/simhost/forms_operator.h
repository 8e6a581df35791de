// The operator of a forms program: what a person at the screen would do, given by a test
// in the program's own process or, for the real program, by an operator script. Controls
// are named "form.control" or "form.control(index)" ("frm2.cmdNext",
// "frm4.cmdaddmailbox(0)"). An action on a control that is hidden, disabled, on a hidden
// window, or unknown fails with std::invalid_argument, as a person could not do it.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "simhost/forms.h"

namespace simhost::forms {

// For tests: registers the forms and loads and shows the start-up form, as RunForms
// does, without waiting for a script. forget() drops them, closes every file and
// forgets the operator's answers and lines.
void start(const std::vector<Form*>& forms, Form& startup);
void forget();

// TRUE once the program has ended (EndProgram, or no window loaded any more), until the
// next start() or forget().
bool ended();

// Clicks a button, label, option button or check box; double-clicks a list.
void click(const std::string& control);
void double_click(const std::string& control);
// Presses a button from the keyboard, as Enter presses the default button and Escape the
// cancel button: its Click runs and the focus stays where it was, so no LostFocus
// handler runs.
void press(const std::string& button);
// Gives the text box the focus and replaces its text, as typing would.
void type(const std::string& textBox, const std::string& text);
// Gives the control the focus.
void focus(const std::string& control);
// Selects exactly the items of those keys in a list view.
void select(const std::string& listView, const std::vector<std::string>& keys);
// Picks the item of a drop-down list.
void choose(const std::string& comboBox, const std::string& item);
// Closes a window by its title bar: Form::Unload.
void close(const std::string& form);
// Lets `milliseconds` of clock time pass (moving the manual clock, or sleeping on the
// others), running the timer ticks that fall due.
void wait(unsigned milliseconds);

// Answers for the dialogs that open next, in order: a file chosen in the next file
// dialog (nullopt: cancel), the recipients named in the next mail dialog (nullopt:
// cancel). A dialog without an answer is cancelled. Message boxes are answered through
// simhost::message_boxes::script_answers.
void answer_file_dialog(std::optional<std::string> path);
void answer_mail_dialog(std::optional<std::vector<std::string>> recipients);

// The visible windows as text, front first: title, then each visible control, row by
// row, the focused one marked.
std::string screen();

// The operator of the real program: RunForms reads its actions from the file named by
// SIMHOST_OPERATOR, or from standard input when it is "-", one action a line ("click frm2.cmdNext",
// "type frm2.txtinputfile C:\x.csv", "select frm4.ListView1 a1 a3", "choose frm5.Combo1 Q",
// "press frm2.cmdNext", "double-click ...", "focus ...", "close frm2", "wait 100", "file C:\x.csv", "file cancel",
// "mail Alice Archer; Bob Baker", "mail cancel", "answer yes|no|ok|cancel", "screen",
// "# comment"), prints each action and the screen after it on standard output, and
// stops with a message naming the line at the first action that fails. run_script
// carries out the actions on the program that start() started and returns RunForms's
// exit code.
int run_script(std::istream& actions);

}  // namespace simhost::forms
