// A window as the operator sees it, in text.
#pragma once

#include <string>

class Form;

namespace simhost::forms {

// The title line, then each visible control row by row, the focused one marked ">".
std::string render_form(const Form& form);

}  // namespace simhost::forms
