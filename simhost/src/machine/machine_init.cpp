#include "machine/machine_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/computers.h"
#include "machine/database.h"
#include "machine/machine_access.h"
#include "machine/message_files.h"
#include "machine/system_programs.h"

namespace simhost::machine {
namespace {

constexpr mode_t kOwnerOnlyDirectory = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;

// A directory that exists already (made by its user, perhaps on purpose) keeps its mode.
void make_owner_only_directory(const std::filesystem::path& directory)
{
    if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path());
    if (mkdir(directory.c_str(), kOwnerOnlyDirectory) != 0 && errno != EEXIST)
        throw DatabaseError("cannot make the directory " + directory.string() + ": " + std::strerror(errno));
}

// The database file is made before SQLite opens it, so that it never exists with the mode
// the umask would give it; the journal files take their mode from it.
void make_owner_only_file(const std::filesystem::path& file)
{
    int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnlyFile);
    if (descriptor < 0 && errno != EEXIST)
        throw DatabaseError("cannot make " + file.string() + ": " + std::strerror(errno));
    if (descriptor >= 0) close(descriptor);
}

}  // namespace

std::filesystem::path system_directory(const std::filesystem::path& machineDirectory)
{
    return machineDirectory / "drive_c" / "WINNT" / "system32";
}

bool initialise_machine(const std::filesystem::path& machineDirectory, std::string_view localComputer)
{
    if (auto problem = computer_name_problem(localComputer); !problem.empty()) throw DatabaseError(problem);
    // Made (or found) first and checked then: a directory checked before its making could
    // be made by someone else in between.
    make_owner_only_directory(machineDirectory);
    if (auto problem = machine_trust_problem(machineDirectory)) throw DatabaseError(*problem);
    if (std::filesystem::exists(database_file(machineDirectory))) return false;
    make_owner_only_directory(machineDirectory / "drive_c");
    std::filesystem::create_directories(system_directory(machineDirectory));
    make_owner_only_file(database_file(machineDirectory));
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
