/*
 * Installs files into a new machine directory where platform paths will find them. These are
 * MAPI32.DLL and NET.EXE in the system directory, IMPORT.EXE under drive_c, and the postoffice
 * directory under drive_m.
 */
#include "machine/system_programs.h"

#include <fstream>
#include <stdexcept>

#include "machine/machine_init.h"

namespace simhost::machine {

void install_system_libraries(const std::filesystem::path& machineDirectory)
{
    std::ofstream out(system_directory(machineDirectory) / "MAPI32.DLL", std::ios::binary | std::ios::trunc);
    out << "; Stands for the Simple MAPI library that simhost builds in.\n";
    // Testing after the write catches a failed open as well as a failed write. trunc replaces any
    // earlier file.
    if (!out) throw std::runtime_error("cannot write MAPI32.DLL into the system directory");
}

namespace {

void install_program(const std::filesystem::path& program, const std::filesystem::path& target)
{
    // Parent directories are made first and an existing copy is overwritten, so installing again
    // works.
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(program, target, std::filesystem::copy_options::overwrite_existing);
    // Owner execute permission is added so that the copy can run as a native program.
    std::filesystem::permissions(target, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
}

}  // namespace

void install_net_program(const std::filesystem::path& machineDirectory, const std::filesystem::path& program)
{
    install_program(program, system_directory(machineDirectory) / "NET.EXE");
}

void install_import_program(const std::filesystem::path& machineDirectory, const std::filesystem::path& program)
{
    install_program(program, machineDirectory / "drive_c" / "MAILEXE" / "IMPORT.EXE");
    // drive_m/MAILDATA is M:\MAILDATA under the drive mapping.
    std::filesystem::create_directories(machineDirectory / "drive_m" / "MAILDATA");
}

}  // namespace simhost::machine
