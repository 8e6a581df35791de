// The programs and libraries of a new machine that stand for the platform's own: the `net`
// program and the Simple MAPI library file of the system directory, and the mail
// postoffice with its IMPORT program.
#pragma once

#include <filesystem>

namespace simhost::machine {

// Writes MAPI32.DLL, whose presence makes LoadLibraryA("MAPI32.DLL") give simhost's Simple
// MAPI; a test removes the file to take the library away.
void install_system_libraries(const std::filesystem::path& machineDirectory);

// Copies the built `net` program into the system directory as NET.EXE.
void install_net_program(const std::filesystem::path& machineDirectory, const std::filesystem::path& program);

// Copies the built IMPORT program to C:\MAILEXE\IMPORT.EXE and makes the postoffice it
// imports into, M:\MAILDATA.
void install_import_program(const std::filesystem::path& machineDirectory, const std::filesystem::path& program);

}  // namespace simhost::machine
