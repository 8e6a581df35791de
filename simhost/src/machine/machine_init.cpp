#include "machine/machine_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/computers.h"
#include "machine/database.h"
#include "machine/message_files.h"
#include "machine/system_programs.h"

namespace simhost::machine {
namespace {

constexpr mode_t kOwnerOnlyDirectory = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;
constexpr mode_t kOtherUsers = 0077;

// A directory that exists already (made by its user, perhaps on purpose) keeps its mode.
void make_owner_only_directory(const std::filesystem::path& directory)
{
    if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path());
    if (mkdir(directory.c_str(), kOwnerOnlyDirectory) != 0 && errno != EEXIST)
        throw DatabaseError("cannot make the machine directory " + directory.string() + ": " + std::strerror(errno));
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

std::string octal_mode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::filesystem::path system_directory(const std::filesystem::path& machineDirectory)
{
    return machineDirectory / "drive_c" / "WINNT" / "system32";
}

bool initialise_machine(const std::filesystem::path& machineDirectory, std::string_view localComputer)
{
    if (auto problem = computer_name_problem(localComputer); !problem.empty()) throw DatabaseError(problem);
    if (std::filesystem::exists(database_file(machineDirectory))) return false;
    make_owner_only_directory(machineDirectory);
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

std::optional<std::string> machine_access_warning(const std::filesystem::path& machineDirectory)
{
    auto database = database_file(machineDirectory);
    std::string open;
    std::string fix;
    for (const auto& path : {machineDirectory, database, std::filesystem::path(database.string() + "-wal"),
                             std::filesystem::path(database.string() + "-shm")}) {
        struct stat status{};
        if (stat(path.c_str(), &status) != 0 || (status.st_mode & kOtherUsers) == 0) continue;
        bool isDirectory = S_ISDIR(status.st_mode);
        if (!open.empty()) open += ", ";
        open += path.string() + " (mode " + octal_mode(status.st_mode) + ")";
        fix += std::string(fix.empty() ? "" : "; ") + "chmod " + (isDirectory ? "700 " : "600 ") + path.string();
    }
    if (open.empty()) return std::nullopt;
    return "other users can reach " + open + "; " + fix + " keeps the machine to you";
}

}  // namespace simhost::machine
