/*
 * Rebuilds a command line by copying the text between secret-bearing argument words unchanged and
 * writing each such word as its option prefix plus a fixed mask, using the word spans from
 * split_command_line_words.
 */
#include "kernel/command_line_secrets.h"

#include <strings.h>

#include <algorithm>

#include "kernel/command_line_split.h"

namespace simhost::kernel {
namespace {

constexpr std::string_view kHiddenSecret = "********";

// The length of the option that `word` carries a secret behind, or 0.
std::size_t secret_option_length(std::string_view word, std::span<const std::string> secretOptions)
{
    auto found = std::ranges::find_if(secretOptions, [&](const std::string& option) {
        // The word must be longer than the option, so an option with no value after it is left as
        // given; the first matching option in the list decides the prefix length.
        return word.size() > option.size() && strncasecmp(word.data(), option.data(), option.size()) == 0;
    });
    return found == secretOptions.end() ? 0 : found->size();
}

}  // namespace

std::string hide_command_line_secrets(std::string_view commandLine, std::span<const std::string> secretOptions)
{
    std::string shown;
    std::size_t copied = 0;
    auto words = split_command_line_words(commandLine);
    // Starting at 1 means the program name is never masked.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto& word = words[i];
        std::size_t option = secret_option_length(word.text, secretOptions);
        if (option == 0) continue;
        shown.append(commandLine.substr(copied, word.begin - copied));
        // For the source text -p"ab c" with option -p, the whole span, quotes included, becomes
        // -p********, so the quotes vanish as well.
        shown.append(word.text.substr(0, option)).append(kHiddenSecret);
        copied = word.end;
    }
    shown.append(commandLine.substr(copied));
    return shown;
}

}  // namespace simhost::kernel
