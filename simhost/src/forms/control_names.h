// How the operator names windows and controls ("frm4.cmdaddmailbox(0)"), what a person
// can reach, and the texts shown for captions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class Control;
class Form;

namespace simhost::forms {

// "form.control" or "form.control(index)".
std::string full_name(const Control& control);

bool equal_ignoring_case(std::string_view a, std::string_view b);  // without regard to case

// Why a person could not use the control now (hidden, disabled, on a hidden window), or
// nullopt when they could.
std::optional<std::string> why_unreachable(const Control& control);
// Why the control cannot take the focus now, or nullopt when it can.
std::optional<std::string> why_no_focus(const Control& control);

// A caption as shown: each "&" that marks an access key dropped, "&&" shown as "&".
std::string without_access_keys(std::string_view caption);

}  // namespace simhost::forms
