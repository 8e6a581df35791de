// What the machine records of a command line: everything as given except the passwords.
#pragma once

#include <string>
#include <string_view>

namespace simhost::kernel {

// The command line with the value of every password option (an argument word -pVALUE or
// /pVALUE, any case, the convention of the platform's administration programs) replaced by
// a fixed run of asterisks, so that neither the secret nor its length shows. The program
// name and all other text stay as given.
std::string hide_command_line_secrets(std::string_view commandLine);

}  // namespace simhost::kernel
