// Who else can reach a machine: its programs run from its drive C: and its database keeps
// mail and the passwords of profiles, so a machine that another user can change is one
// through which that user runs code, and reads secrets, as the machine's user.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace simhost::machine {

// Why the machine in `machineDirectory` must not be used by `user`, in one line for people
// (which path, what is wrong, what to do), or nullopt. The directory, its drive_c and its
// database files must belong to `user` and be writable by nobody else, as a link followed
// finds them; a path that is not there yet is no reason.
std::optional<std::string> machine_trust_problem(const std::filesystem::path& machineDirectory,
                                                 uid_t user = geteuid());

// One line for people when the machine directory or its database files can be read by
// other users (any group or other permission bit), naming them and the way to close them;
// nullopt when they are the owner's alone or not there.
std::optional<std::string> machine_access_warning(const std::filesystem::path& machineDirectory);

}  // namespace simhost::machine
