// What the operator has said for the dialogs that open next, for the controls that show
// them, and the operator's output, where the runtime says what the program showed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace simhost::forms {

// The next answer for a file dialog (nullopt: cancel, also when none is left).
std::optional<std::string> take_file_dialog_answer();
// The next answer for a mail dialog: the recipients named (nullopt: cancel).
std::optional<std::vector<std::string>> take_mail_dialog_answer();
// A line for whoever operates the program: standard output of the real program
// (with the script's actions and screens), kept for tests (see operator_lines()).
void tell_operator(const std::string& line);

}  // namespace simhost::forms
