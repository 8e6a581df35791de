// The `simhost` tool's machine commands: init, clock and computer, run as a person would.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "machine/machine_directory.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

using simhost::testing::run_tool;

TEST(ToolMachine, InitMakesTheMachineOnceAndComputersAreListed)
{
    // Named after the process id, so test processes running at once do not share the directory; it
    // is removed at the end.
    auto directory = std::filesystem::temp_directory_path() / ("simhost-tool-machine-" + std::to_string(getpid()));
    auto first = run_tool(directory, {"init", "--computer", "SRV1"});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    // init lays out drive_c\WINNT\system32 inside the machine directory.
    EXPECT_TRUE(std::filesystem::is_directory(directory / "drive_c" / "WINNT" / "system32"));
    // A second init leaves the machine as it was and says "nothing changed"; OTHER is not added,
    // as the listing below holds only SRV1 and Srv2.
    auto again = run_tool(directory, {"init", "--computer", "OTHER"});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_NE(again.out.find("nothing changed"), std::string::npos);

    // The computer keeps the spelling it was added with, while the later lookups as SRV2 and srv2
    // match it regardless of case.
    EXPECT_EQ(run_tool(directory, {"computer", "add", "Srv2"}).exit_code, 0);
    EXPECT_EQ(run_tool(directory, {"computer", "set", "SRV2", "--reachable", "no"}).exit_code, 0);
    auto listing = run_tool(directory, {"computer", "list", "--json"});
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    // The computer named at init is the local one, and reachable is true unless set otherwise, as
    // SRV1 shows.
    EXPECT_EQ(nlohmann::json::parse(listing.out),
              nlohmann::json::parse(R"([{"name": "SRV1", "local": true, "reachable": true},
                                        {"name": "Srv2", "local": false, "reachable": false}])"));

    // The duplicate check ignores case, and the message names the spelling that is stored.
    auto duplicate = run_tool(directory, {"computer", "add", "srv2"});
    EXPECT_EQ(duplicate.exit_code, 1);
    EXPECT_EQ(duplicate.err, "simhost: the computer Srv2 exists already\n");
    std::filesystem::remove_all(directory);
}

// Returns the permission bits of path, set-id and sticky bits included, or 0xFFFF when stat fails,
// which matches none of the modes asserted below.
unsigned mode_of(const std::filesystem::path& path)
{
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? static_cast<unsigned>(status.st_mode & 07777) : 0xFFFFu;
}

TEST(ToolMachine, TheMachineIsItsOwnersAloneAndAWiderOneIsPointedOut)
{
    auto directory = std::filesystem::temp_directory_path() / ("simhost-tool-private-" + std::to_string(getpid()));
    auto database = directory / "machine.db";
    // With umask 0 nothing is masked, so the modes seen are the ones the tool chooses itself; the
    // old mask is restored before any assertion can return early.
    mode_t previous = umask(0);  // whatever the umask would allow
    auto made = run_tool(directory, {"init"});
    auto written = run_tool(directory, {"eventlog", "write", "--source", "Test", "--id", "0x1"});
    umask(previous);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(made.err.find("warning"), std::string::npos) << made.err;
    EXPECT_EQ(mode_of(directory), 0700u);
    EXPECT_EQ(mode_of(directory / "drive_c"), 0700u);
    EXPECT_EQ(mode_of(database), 0600u);
    // The write-ahead file exists only at times, so its mode is checked only when it is there.
    if (std::filesystem::exists(directory / "machine.db-wal")) {
        EXPECT_EQ(mode_of(directory / "machine.db-wal"), 0600u);
    }

    // A machine opened to others by hand still works, and every command says so.
    std::filesystem::permissions(directory, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(database, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    // The warning goes to stderr, but the command still does its work and exits 0.
    auto listed = run_tool(directory, {"computer", "list"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.err, "simhost: warning: other users can reach " + directory.string() + " (mode 0705), " +
                              database.string() + " (mode 0640); chmod 700 " + directory.string() + "; chmod 600 " +
                              database.string() + " keeps the machine to you\n");
    std::filesystem::remove_all(directory);
}

TEST(ToolMachine, ClockSetShowAndReal)
{
    simhost::testing::TempMachine machine;
    // At rate 60 the virtual clock gains a minute per real second. Starting 30 seconds before
    // midnight, only the first 15 characters are compared, which stay the same for the first half
    // real second.
    auto set = run_tool(machine.directory(), {"clock", "set", "2024-03-11T23:59:30", "--rate", "60", "--json"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    auto shown = nlohmann::json::parse(set.out);
    EXPECT_EQ(shown["mode"], "virtual");
    EXPECT_EQ(shown["rate"], 60.0);
    EXPECT_EQ(shown["time"].get<std::string>().substr(0, 15), "2024-03-11T23:5");
    // The test process sees the clock setting that the tool just stored, and sees it cleared again
    // after clock real.
    EXPECT_TRUE(simhost::machine::virtual_clock_setting());

    auto real = run_tool(machine.directory(), {"clock", "real", "--json"});
    EXPECT_EQ(nlohmann::json::parse(real.out)["mode"], "real");
    EXPECT_FALSE(simhost::machine::virtual_clock_setting());
}

TEST(ToolMachine, MistakesEndWithOneLineAndNonZero)
{
    simhost::testing::TempMachine machine;
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each message is the whole of stderr, one line including its newline.
    const Case cases[] = {
        {{"clock", "set", "2024-03-11"}, "simhost: \"2024-03-11\" is no local time of the form 2024-03-11T23:59:30\n"},
        {{"clock", "set", "2024-03-11T00:00:00", "--rate", "0"}, "simhost: --rate wants a number above 0 and at most 1000000, not \"0\"\n"},
        {{"clock", "set", "2024-03-11T00:00:00", "--rate"}, "simhost: --rate needs a value\n"},
        {{"computer", "set", "NOPE", "--reachable", "no"}, "simhost: unknown computer NOPE\n"},
        {{"computer", "set", "SIMHOST", "--reachable", "maybe"}, "simhost: --reachable wants yes or no, not \"maybe\"\n"},
        {{"computer", "list", "extra"}, "simhost: unexpected argument extra\n"},
        {{"frobnicate"}, "simhost: unknown command frobnicate (see simhost --help)\n"},
    };
    for (const auto& c : cases) {
        auto result = run_tool(machine.directory(), c.arguments);
        EXPECT_NE(result.exit_code, 0) << c.arguments.front();
        EXPECT_EQ(result.err, c.message);
    }
    // A directory that holds no machine is refused with exit 1 and a pointer to init.
    auto missing = run_tool(machine.directory() / "absent", {"computer", "list"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("run `simhost init`"), std::string::npos);
}

}  // namespace
