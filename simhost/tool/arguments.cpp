/*
 * Arguments answers each query by removing the words it matched from words_, so finish() reports
 * whatever no query took. Options come as "--name value" or "--name=value"; repeated_option
 * gathers every one, option keeps the last, and flag removes each exact match. A positional word
 * is the first word that does not start with "--", so options must be taken before positionals, or
 * an option's value would be read as positional. Command groups add themselves at static
 * initialisation to a list that command_groups() reads.
 */
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Whether `word` is the option `name`, alone ("--rate") or with its value ("--rate=60").
bool names_option(std::string_view word, std::string_view name, std::optional<std::string>& inlineValue)
{
    if (!word.starts_with(name)) return false;
    if (word.size() == name.size()) return true;
    // With name "--rate", "--rated" is refused here and "--rate=60" yields "60"; "--rate=" yields
    // an empty value.
    if (word[name.size()] != '=') return false;
    inlineValue = std::string(word.substr(name.size() + 1));
    return true;
}

std::vector<CommandGroup>& registry()
{
    // A function-local static exists before its first use, so registering objects in other files
    // find it built whatever their order of initialisation.
    static std::vector<CommandGroup> groups;
    return groups;
}

}  // namespace

std::optional<std::string> Arguments::option(std::string_view name)
{
    auto values = repeated_option(name);
    if (values.empty()) return std::nullopt;
    return values.back();
}

std::vector<std::string> Arguments::repeated_option(std::string_view name)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i < words_.size();) {
        std::optional<std::string> inlineValue;
        if (!names_option(words_[i], name, inlineValue)) {
            ++i;
            continue;
        }
        if (inlineValue) {
            values.push_back(*inlineValue);
            words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // An option standing last with no value is a usage error; the next word is taken as the
        // value even if it starts with "--".
        if (i + 1 >= words_.size()) throw UsageError(std::string(name) + " needs a value");
        values.push_back(words_[i + 1]);
        // The option and its value are both erased and i is not advanced, because the following
        // word has moved into place at i.
        words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i), words_.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return values;
}

bool Arguments::flag(std::string_view name)
{
    bool found = false;
    for (auto word = words_.begin(); word != words_.end();) {
        if (*word == name) {
            found = true;
            word = words_.erase(word);
        } else {
            ++word;
        }
    }
    return found;
}

std::string Arguments::positional(std::string_view what)
{
    auto word = optional_positional();
    if (!word) throw UsageError("missing " + std::string(what));
    return *word;
}

std::optional<std::string> Arguments::optional_positional()
{
    for (auto word = words_.begin(); word != words_.end(); ++word) {
        if (word->starts_with("--")) continue;
        std::string found = *word;
        words_.erase(word);
        return found;
    }
    return std::nullopt;
}

void Arguments::finish()
{
    if (!words_.empty()) throw UsageError("unexpected argument " + words_.front());
}

RegisterCommandGroup::RegisterCommandGroup(CommandGroup group)
{
    registry().push_back(group);
}

const std::vector<CommandGroup>& command_groups()
{
    return registry();
}

}  // namespace simhost::tool
