#include "kernel/command_line_secrets.h"

#include "kernel/command_line_split.h"

namespace simhost::kernel {
namespace {

constexpr std::string_view kHiddenSecret = "********";

bool is_password_option(std::string_view word)
{
    return word.size() > 2 && (word[0] == '-' || word[0] == '/') && (word[1] == 'p' || word[1] == 'P');
}

}  // namespace

std::string hide_command_line_secrets(std::string_view commandLine)
{
    std::string recorded;
    std::size_t copied = 0;
    auto words = split_command_line_words(commandLine);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto& word = words[i];
        if (!is_password_option(word.text)) continue;
        recorded.append(commandLine.substr(copied, word.begin - copied));
        recorded.append(word.text.substr(0, 2)).append(kHiddenSecret);
        copied = word.end;
    }
    recorded.append(commandLine.substr(copied));
    return recorded;
}

}  // namespace simhost::kernel
