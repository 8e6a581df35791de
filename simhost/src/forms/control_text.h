// Pieces of the text that shows a control to the operator.
#pragma once

#include <string>

class Control;

namespace simhost::forms {

// " (disabled)" for a disabled control, else "".
std::string disabled_mark(const Control& control);

}  // namespace simhost::forms
