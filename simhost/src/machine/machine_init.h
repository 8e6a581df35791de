// Making a new machine: its directory, drive C: with the system directory, the database
// and the local computer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace simhost::machine {

// The platform's system directory on drive C:, relative to the machine directory.
std::filesystem::path system_directory(const std::filesystem::path& machineDirectory);

// Makes the machine in `machineDirectory` with the local computer `localComputer`. Returns
// false and changes nothing when a machine exists there already. A directory it makes for
// the machine, its drive C: and the database are open to their owner only (0700, 0600),
// whatever the umask: the machine keeps mail, passwords of profiles and the record of
// started programs. A directory that another user could change is refused with
// DatabaseError (see machine_trust_problem), before anything is made in it.
bool initialise_machine(const std::filesystem::path& machineDirectory, std::string_view localComputer);

}  // namespace simhost::machine
