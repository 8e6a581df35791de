// What others may see of a command line: everything as given except its secrets.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace simhost::kernel {

// The command line with the value of every argument word that starts with one of
// `secretOptions` (without regard to case) replaced by a fixed run of asterisks, so that
// neither the secret nor its length shows. The words are those the started program reads
// (after the platform's quoting rules), so a quoted password is found too. The program
// name and all other text stay as given: a word means a secret only to a program that
// says it takes one there.
std::string hide_command_line_secrets(std::string_view commandLine, std::span<const std::string> secretOptions);

}  // namespace simhost::kernel
