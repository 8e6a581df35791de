// A machine that another user could change: which part, and how, is named in the refusal,
// by the check and by every open of the database; nothing is made in such a directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "machine/database.h"
#include "machine/machine_access.h"
#include "machine/machine_init.h"

namespace {

namespace fs = std::filesystem;
namespace machine = simhost::machine;

// The middle part shared by every refusal, between the part named and the action suggested.
constexpr char kWhy[] = ": they could change what the machine runs and keeps, so it is not used; ";

// Returns the message of the DatabaseError thrown by opening, or "no refusal", which matches no
// expected message, when the open succeeds.
std::string open_refusal(const fs::path& directory)
{
    try {
        machine::Database::open(directory);
        return "no refusal";
    } catch (const machine::DatabaseError& error) {
        return error.what();
    }
}

TEST(MachineAccess, APartWritableByOthersIsNamedAndTheMachineRefused)
{
    // The process id in the name keeps test runs that overlap from sharing one directory.
    auto directory = fs::temp_directory_path() / ("simhost-access-" + std::to_string(getpid()));
    ASSERT_TRUE(machine::initialise_machine(directory, "SIMHOST"));
    // A machine just made has no problem, so each case below sees only the one bit it adds.
    EXPECT_EQ(machine::machine_trust_problem(directory), std::nullopt);
    struct Case {
        const char* role;
        fs::path path;
        fs::perms opened;
        const char* mode;
    };
    // The modes expected show the directory and drive C at 0700 and the database at 0600 before
    // the one write bit is added.
    const Case cases[] = {
        {"the machine directory", directory, fs::perms::others_write, "0702"},
        {"the machine directory", directory, fs::perms::group_write, "0720"},
        {"drive C: of the machine", directory / "drive_c", fs::perms::others_write, "0702"},
        {"the machine database", directory / "machine.db", fs::perms::group_write, "0620"},
    };
    // Each case adds one write bit, expects the same message from the check and from opening, then
    // takes the bit away so the next case starts clean.
    for (const Case& c : cases) {
        fs::permissions(c.path, c.opened, fs::perm_options::add);
        std::string expected = std::string(c.role) + " " + c.path.string() + " is writable by other users (mode " +
                               c.mode + ")" + kWhy + "chmod go-w " + c.path.string() + " if nobody else has changed it";
        EXPECT_EQ(machine::machine_trust_problem(directory), expected);
        EXPECT_EQ(open_refusal(directory), expected);
        fs::permissions(c.path, c.opened, fs::perm_options::remove);
    }
    // As another user sees the machine: the directory is not theirs.
    EXPECT_EQ(machine::machine_trust_problem(directory, geteuid() + 1),
              "the machine directory " + directory.string() + " belongs to another user (uid " +
                  std::to_string(geteuid()) + ")" + kWhy + "make the machine in a directory of your own");
    fs::remove_all(directory);
}

TEST(MachineAccess, NoMachineIsMadeInADirectoryOthersCanWrite)
{
    auto directory = fs::temp_directory_path() / ("simhost-access-open-" + std::to_string(getpid()));
    fs::create_directory(directory);
    // Group write alone is enough for the directory to be refused.
    fs::permissions(directory, fs::perms::group_write, fs::perm_options::add);
    try {
        machine::initialise_machine(directory, "SIMHOST");
        ADD_FAILURE() << "a machine was made in a directory others can write";
    } catch (const machine::DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find(" is writable by other users"), std::string::npos) << error.what();
    }
    // The refusal comes before anything is written, so the directory is still empty.
    EXPECT_TRUE(fs::is_empty(directory));
    fs::remove_all(directory);
}

}  // namespace
