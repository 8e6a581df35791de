// The drive mapping between platform paths and the machine directory.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/paths.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using simhost::machine::to_native_path;
using simhost::machine::to_platform_path;

// Each test gets a fresh temporary machine whose drive C holds Program Files/Agent/Agent.exe, a
// real file whose on-disk case the lookups must find.
class DriveMapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expected paths are built from the canonical machine directory, the same form the mapped
        // paths are compared against.
        drive_ = fs::canonical(machine_.directory()) / "drive_c";
        fs::create_directories(drive_ / "Program Files" / "Agent");
        std::ofstream(drive_ / "Program Files" / "Agent" / "Agent.exe") << "x";
    }
    simhost::testing::TempMachine machine_;
    fs::path drive_;
};

TEST_F(DriveMapping, DrivePathsFindExistingNamesWithoutRegardToCase)
{
    struct Case {
        const char* platform;
        fs::path expected;
    };
    // Existing components take their case from disk, so "AGENT.EXE" becomes "Agent.exe". A ".." at
    // the drive root stays at the root. D: maps to drive_d. A rooted path without a drive letter
    // is treated as a native path, with backslashes read as separators.
    const Case cases[] = {
        {"C:\\Program Files\\Agent\\Agent.exe", drive_ / "Program Files/Agent/Agent.exe"},
        {"c:/PROGRAM FILES/agent/AGENT.EXE", drive_ / "Program Files/Agent/Agent.exe"},
        {"C:\\WINNT\\SYSTEM32\\edkmsg.dll", drive_ / "WINNT/system32/EDKMSG.DLL"},
        // Names that do not exist keep the case they were given.
        {"C:\\WINNT\\System32\\New\\File.TXT", drive_ / "WINNT/system32/New/File.TXT"},
        {"C:\\", drive_},
        {"C:\\..\\..\\etc\\passwd", drive_ / "etc/passwd"},  // never above the drive's root
        {"C:\\Program Files\\.\\Agent\\..\\Agent\\Agent.exe", drive_ / "Program Files/Agent/Agent.exe"},
        {"D:\\data\\x", fs::canonical(machine_.directory()) / "drive_d/data/x"},
        {"/usr/bin/env", "/usr/bin/env"},
        {"\\usr\\bin\\env", "/usr/bin/env"},
    };
    for (const auto& c : cases) {
        auto native = to_native_path(c.platform);
        ASSERT_TRUE(native) << c.platform;
        // Both sides are normalised lexically, so "." components and trailing separators cannot
        // make equal paths compare unequal.
        EXPECT_EQ(native->lexically_normal(), c.expected.lexically_normal()) << c.platform;
    }
}

TEST_F(DriveMapping, UncAndDevicePathsAreNotMapped)
{
    // UNC shares written with either separator, and the empty string, give an empty optional
    // rather than a path.
    EXPECT_FALSE(to_native_path("\\\\SERVER\\share\\file"));
    EXPECT_FALSE(to_native_path("//server/share"));
    EXPECT_FALSE(to_native_path(""));
}

TEST_F(DriveMapping, NativePathsBelowADriveReadBackInPlatformForm)
{
    // This is the reverse direction: a native path under drive_c reads back with the drive letter
    // C and backslashes, and the drive root itself gives "C:\\".
    EXPECT_EQ(to_platform_path(drive_ / "Program Files" / "Agent" / "Agent.exe"), "C:\\Program Files\\Agent\\Agent.exe");
    EXPECT_EQ(to_platform_path(drive_), "C:\\");
    EXPECT_EQ(to_platform_path(drive_ / "WINNT" / "system32"), "C:\\WINNT\\system32");
    // Outside the drives a path keeps its native form, which maps back to itself.
    EXPECT_EQ(to_platform_path("/usr/bin/env"), "/usr/bin/env");
    EXPECT_EQ(*to_native_path(to_platform_path("/usr/bin/env")), fs::path("/usr/bin/env"));
}

TEST_F(DriveMapping, RelativePathsStartAtTheCurrentDirectory)
{
    auto previous = fs::current_path();
    fs::current_path(drive_ / "Program Files");
    // A path without a drive letter is resolved against the process's current directory, still
    // matching names without regard to case.
    auto native = to_native_path("agent\\agent.EXE");
    // The previous directory is restored before any ASSERT can return early, so a failure here
    // cannot leave later tests running inside the temporary drive.
    fs::current_path(previous);
    ASSERT_TRUE(native);
    EXPECT_EQ(*native, drive_ / "Program Files" / "Agent" / "Agent.exe");
}

TEST(DriveMappingWithoutMachine, DrivePathsNeedAMachine)
{
    unsetenv("SIMHOST_DIR");
    // With SIMHOST_DIR unset, a drive letter has nothing to map to, while an absolute native path
    // still maps to itself.
    EXPECT_FALSE(to_native_path("C:\\WINNT"));
    EXPECT_EQ(*to_native_path("/tmp"), fs::path("/tmp"));
}

}  // namespace
