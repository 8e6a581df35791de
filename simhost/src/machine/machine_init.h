// Making a new machine: its directory, drive C: with the system directory, the database
// and the local computer.
#pragma once

#include <filesystem>
#include <string_view>

namespace simhost::machine {

// The platform's system directory on drive C:, relative to the machine directory.
std::filesystem::path system_directory(const std::filesystem::path& machineDirectory);

// Makes the machine in `machineDirectory` with the local computer `localComputer`. Returns
// false and changes nothing when a machine exists there already.
bool initialise_machine(const std::filesystem::path& machineDirectory, std::string_view localComputer);

}  // namespace simhost::machine
