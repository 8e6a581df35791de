// What the operator has said for the dialogs that open next, for the controls that show
// them, and the operator's output, where the runtime says what the program showed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace simhost::forms {

void queue_file_dialog_answer(std::optional<std::string> path);
void queue_mail_dialog_answer(std::optional<std::vector<std::string>> recipients);
// The next answer for a file dialog (nullopt: cancel, also when none is left).
std::optional<std::string> take_file_dialog_answer();
// The next answer for a mail dialog: the recipients named (nullopt: cancel).
std::optional<std::vector<std::string>> take_mail_dialog_answer();
// Forgets every answer not yet taken and the operator's lines.
void clear_operator_state();

// A line for whoever operates the program: printed on standard output once
// echo_to_standard_output(true) was called (the real program), and kept for tests.
void tell_operator(const std::string& line);
void echo_to_standard_output(bool echo);
bool echoing_to_standard_output();
std::vector<std::string> operator_lines();

}  // namespace simhost::forms
