// Making a new machine: its directory, drive C: with the system directory, the database
// and the local computer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace simhost::machine {

// The platform's system directory on drive C:, relative to the machine directory.
std::filesystem::path system_directory(const std::filesystem::path& machineDirectory);

// Makes the machine in `machineDirectory` with the local computer `localComputer`. Returns
// false and changes nothing when a machine exists there already. A directory it makes for
// the machine and the database are open to their owner only (0700, 0600), whatever the
// umask: the machine keeps mail, passwords of profiles and the record of started programs.
bool initialise_machine(const std::filesystem::path& machineDirectory, std::string_view localComputer);

// One line for people when the machine directory or its database files can be reached by
// other users (any group or other permission bit), naming them and the way to close them;
// nullopt when they are the owner's alone or not there.
std::optional<std::string> machine_access_warning(const std::filesystem::path& machineDirectory);

}  // namespace simhost::machine
