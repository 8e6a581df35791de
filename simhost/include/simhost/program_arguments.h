// The command line of a simhost program, as the program that started it gave it.
#pragma once

#include <string>
#include <vector>

namespace simhost {

// The words of this program's command line, its name first. A program started by
// CreateProcessA gets them through a channel only its own user can read, since its visible
// arguments hide its secrets; a program started any other way gets argv as given. Read
// once, at the start of main: the channel is closed afterwards. A channel that is named
// but cannot be read ends the program with a message and exit code 1, rather than let it
// run with the hidden arguments.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace simhost
