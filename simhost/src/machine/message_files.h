// The message files a new machine has in its system directory, for the event sources
// that name them.
#pragma once

#include <filesystem>

namespace simhost::machine {

// Writes EDKMSG.DLL (the texts of the agent's events) into the machine's system directory.
void install_message_files(const std::filesystem::path& machineDirectory);

}  // namespace simhost::machine
