// What the operator's output shows of an action before the action is carried out.
#pragma once

#include <string>

namespace simhost::forms {

// The text typed into the box as the box shows it, so that a password typed by a script
// never appears in the output; the text itself for any other box or name.
std::string typed_text_as_shown(const std::string& box, const std::string& text);

}  // namespace simhost::forms
