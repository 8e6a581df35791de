/*
 * Builds a started program's environment by copying this process's environ, dropping each entry
 * whose name appears in the settings, then appending every setting as NAME=value.
 * environment_pointers then turns those strings into the null-terminated array that exec-style
 * calls take.
 */
#include "common/environment_block.h"

#include <string_view>

extern char** environ;

namespace simhost {

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view variable(*entry);
        bool replaced = false;
        for (const auto& [name, value] : settings)
            replaced = replaced || (variable.starts_with(name) && variable.size() > name.size() && variable[name.size()] == '=');
        if (!replaced) entries.emplace_back(variable);
    }
    for (const auto& [name, value] : settings) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> environment_pointers(std::vector<std::string>& entries)
{
    std::vector<char*> pointers;
    for (auto& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace simhost
