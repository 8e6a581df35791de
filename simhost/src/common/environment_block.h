// The environment a started program gets: this process's own, with some variables set.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace simhost {

// "NAME=value" entries of this process's environment, where each variable of `settings`
// replaces one of the same name or is added.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& settings);

// Pointers to the entries, null-terminated, as execve and posix_spawn take them; valid
// while `entries` lives unchanged.
std::vector<char*> environment_pointers(std::vector<std::string>& entries);

}  // namespace simhost
