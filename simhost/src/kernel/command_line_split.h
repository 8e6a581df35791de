// The platform's rules for splitting a command line into a program name and arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace simhost::kernel {

// The words of a command line. The first is the program name: up to the closing quote
// when it starts with one, else up to the first blank. The others follow the runtime
// library's rules: blanks separate outside quotes, 2n backslashes before a quote give n
// and the quote toggles quoting, 2n+1 give n and a literal quote, other backslashes stay.
std::vector<std::string> split_command_line(std::string_view commandLine);

// A word and where its source text lies in the command line, quotes included.
struct CommandLineWord {
    std::string text;
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::vector<CommandLineWord> split_command_line_words(std::string_view commandLine);

}  // namespace simhost::kernel
