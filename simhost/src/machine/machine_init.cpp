#include "machine/machine_init.h"

#include "machine/computers.h"
#include "machine/database.h"
#include "machine/message_files.h"
#include "machine/system_programs.h"

namespace simhost::machine {

std::filesystem::path system_directory(const std::filesystem::path& machineDirectory)
{
    return machineDirectory / "drive_c" / "WINNT" / "system32";
}

bool initialise_machine(const std::filesystem::path& machineDirectory, std::string_view localComputer)
{
    if (auto problem = computer_name_problem(localComputer); !problem.empty()) throw DatabaseError(problem);
    if (std::filesystem::exists(database_file(machineDirectory))) return false;
    std::filesystem::create_directories(system_directory(machineDirectory));
    install_message_files(machineDirectory);
    install_system_libraries(machineDirectory);
    auto database = Database::open(machineDirectory, true);
    return database.transaction([&] {
        ensure_machine_schema(database);
        // Another `simhost init` may have won the race for the same directory.
        if (!list_computers(database).empty()) return false;
        add_computer(database, localComputer, true);
        return true;
    });
}

}  // namespace simhost::machine
