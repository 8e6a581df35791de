/*
 * Splits a command line in one pass, recording each word's unescaped text and the source span it
 * came from; split_command_line keeps only the texts. The program name takes quotes literally and
 * does no backslash handling, while each later word follows the backslash and quote rules.
 */
#include "kernel/command_line_split.h"

namespace simhost::kernel {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t skip_blanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_blank(text[at])) ++at;
    return at;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view commandLine)
{
    std::vector<std::string> words;
    for (auto& word : split_command_line_words(commandLine)) words.push_back(std::move(word.text));
    return words;
}

std::vector<CommandLineWord> split_command_line_words(std::string_view commandLine)
{
    std::vector<CommandLineWord> words;
    std::size_t at = skip_blanks(commandLine, 0);
    // An empty or all-blank line gives no words at all, not an empty program name.
    if (at == commandLine.size()) return words;

    std::string program;
    std::size_t begin = at;
    if (commandLine[at] == '"') {
        auto close = commandLine.find('"', at + 1);
        // An unclosed quote makes the program name run to the end of the line.
        program = commandLine.substr(at + 1, close == std::string_view::npos ? close : close - at - 1);
        at = close == std::string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (at < commandLine.size() && !is_blank(commandLine[at])) program += commandLine[at++];
    }
    words.push_back({std::move(program), begin, at});

    while ((at = skip_blanks(commandLine, at)) < commandLine.size()) {
        std::string word;
        begin = at;
        bool quoted = false;
        // Blanks end a word only outside quotes, and a lone pair of quotes between blanks yields
        // an empty word.
        while (at < commandLine.size() && (quoted || !is_blank(commandLine[at]))) {
            std::size_t backslashes = 0;
            while (at < commandLine.size() && commandLine[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < commandLine.size() && commandLine[at] == '"') {
                word.append(backslashes / 2, '\\');
                // Three backslashes before a quote (n is 1) give one backslash and a literal
                // quote, and quoting stays as it was.
                if (backslashes % 2 == 1) word += '"';
                else quoted = !quoted;
                ++at;
                continue;
            }
            // Backslashes not followed by a quote are kept as they are, so a path such as C:\dir
            // passes through unchanged.
            word.append(backslashes, '\\');
            if (at < commandLine.size() && (quoted || !is_blank(commandLine[at]))) word += commandLine[at++];
        }
        words.push_back({std::move(word), begin, at});
    }
    return words;
}

}  // namespace simhost::kernel
