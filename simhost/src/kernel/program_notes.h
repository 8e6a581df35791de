// Reading the notes a program file carries about itself (simhost/program_notes.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace simhost::kernel {

struct ProgramNotes {
    bool reads_command_line_channel = false;  // a simhost program whose start-up reads it
    std::vector<std::string> secret_options;  // prefixes of the words that carry secrets
};

// The notes of a 64-bit ELF program file. Any other file, or one that cannot be read or
// is malformed, has none: it is started as any program is.
ProgramNotes read_program_notes(const std::filesystem::path& program);

}  // namespace simhost::kernel
