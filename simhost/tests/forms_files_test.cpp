// The forms runtime's files and settings: file numbers, the existence test and the
// comparison of files through the drive mapping, and the settings store in the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "forms_fixture.h"
#include "tool_runner.h"

namespace {

using forms_test::FormsTest;

// Fixture adding a helper that puts files under the machine's drive_c directory, which the tests
// then reach through C: paths.
class FormsFiles : public FormsTest {
protected:
    // Creates any missing parent directories, writes the content in binary so "\r\n" stays two
    // bytes, and returns the native path for direct checks.
    std::filesystem::path write(const std::string& name, const std::string& content)
    {
        auto path = machine_.directory() / "drive_c" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_F(FormsFiles, FileNumbersAreHandedOutAndRefusedAsOnThePlatform)
{
    write("data/in.csv", "x\r\n");
    std::string field;
    // FreeFile hands out the lowest unused number, so with nothing open it is 1.
    EXPECT_EQ(FreeFile(), 1);
    // The name on disk is data/in.csv; this different case still reaches it through the drive
    // mapping.
    EXPECT_EQ(OpenForInput(1, "c:\\Data\\IN.csv"), 0);
    EXPECT_EQ(FreeFile(), 2);
    // A number already in use is refused even when it names the same file.
    EXPECT_EQ(OpenForInput(1, "C:\\data\\in.csv"), errFileAlreadyOpen);
    EXPECT_EQ(OpenForInput(2, "C:\\data\\in.csv"), 0);  // a second reader is fine
    // Writing to a file already open for reading is refused, though a second reader was allowed.
    EXPECT_EQ(OpenForOutput(3, "C:\\data\\in.csv"), errFileAlreadyOpen);
    // Numbers 0 and 512 lie outside the accepted range and fail before any path is looked at.
    EXPECT_EQ(OpenForInput(0, "C:\\data\\in.csv"), errBadFileNumber);
    EXPECT_EQ(OpenForInput(512, "C:\\data\\in.csv"), errBadFileNumber);
    // A missing file, a missing directory and a directory in place of a file each give their own
    // error.
    EXPECT_EQ(OpenForInput(3, "C:\\data\\missing.csv"), errFileNotFound);
    EXPECT_EQ(OpenForInput(3, "C:\\nowhere\\in.csv"), errPathNotFound);
    EXPECT_EQ(OpenForInput(3, "C:\\data"), errPathFileAccess);
    EXPECT_EQ(OpenForOutput(3, "C:\\nowhere\\out.txt"), errPathNotFound);
    // File 1 is open for input only, so printing to it counts as a bad file number, as does
    // reading from number 5, which is not open.
    EXPECT_EQ(PrintLine(1, "not for output"), errBadFileNumber);
    EXPECT_EQ(LineInput(5, field), errBadFileNumber);

    EXPECT_EQ(OpenForOutput(3, "C:\\DATA\\out.txt"), 0);
    EXPECT_EQ(PrintLine(3, "one"), 0);
    EXPECT_EQ(PrintLine(3, ""), 0);
    CloseFile(1);
    CloseFile(400);  // not open: passed over
    // Once 1 is closed, FreeFile returns 1 again although 2 and 3 are still open.
    EXPECT_EQ(FreeFile(), 1);
    CloseAllFiles();
    // Each PrintLine ends with CR LF, so the empty line adds only the line end.
    EXPECT_EQ(simhost::testing::read_file(machine_.directory() / "drive_c" / "data" / "out.txt"), "one\r\n\r\n");
    EXPECT_EQ(OpenForOutput(1, "C:\\data\\out.txt"), 0);  // empties it
    CloseFile(1);
    EXPECT_EQ(std::filesystem::file_size(machine_.directory() / "drive_c" / "data" / "out.txt"), 0u);
}

// The file a link leads to is the file open, whatever its names are now: the output is
// refused, and the open file keeps every byte.
TEST_F(FormsFiles, OutputIsRefusedForAFileOpenUnderAnyNameAndLeftWhole)
{
    auto drive = machine_.directory() / "drive_c";
    write("data/in.csv", "the export\r\n");
    // The file is opened before it is renamed and linked, so the runtime must recognise the file
    // itself, not the name it was opened under.
    ASSERT_EQ(OpenForInput(1, "C:\\data\\in.csv"), 0);
    // Moved after the open, then reached through a link and through a second name.
    std::filesystem::rename(drive / "data" / "in.csv", drive / "data" / "moved.csv");
    std::filesystem::create_symlink(drive / "data" / "moved.csv", drive / "data" / "out.txt");
    std::filesystem::create_hard_link(drive / "data" / "moved.csv", drive / "data" / "second.csv");
    // A refused open must not use up the number: FreeFile stays at 2 after each refusal.
    for (const char* path : {"C:\\data\\out.txt", "C:\\data\\second.csv", "C:\\DATA\\MOVED.CSV"}) {
        EXPECT_EQ(OpenForOutput(2, path), errFileAlreadyOpen) << path;
        EXPECT_EQ(FreeFile(), 2) << path;
    }
    EXPECT_EQ(simhost::testing::read_file(drive / "data" / "moved.csv"), "the export\r\n");

    // Once the export is closed, the link is an ordinary way to a file to write.
    CloseFile(1);
    ASSERT_EQ(OpenForOutput(2, "C:\\data\\out.txt"), 0);
    // The open output file reached through the symbolic link is also found through the hard link.
    EXPECT_EQ(OpenForInput(1, "C:\\data\\second.csv"), errFileAlreadyOpen);
    CloseAllFiles();
    // Opening for output through the link truncated the file the link points to.
    EXPECT_EQ(std::filesystem::file_size(drive / "data" / "moved.csv"), 0u);
}

TEST_F(FormsFiles, FullPathPutsTheCurrentDirectoryBeforeARelativePath)
{
    write("MAILEXE/IMPORT.EXE", "x");
    auto before = std::filesystem::current_path();
    // The current directory lies inside drive_c, so FullPath reports it as C:\MAILEXE.
    std::filesystem::current_path(machine_.directory() / "drive_c" / "MAILEXE");
    // A relative name is joined with a backslash and ".." is kept; drive-qualified,
    // drive-relative, rooted, native and empty paths come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"IMPORT.EXE", "C:\\MAILEXE\\IMPORT.EXE"},
        {"..\\MAILEXE\\import.exe", "C:\\MAILEXE\\..\\MAILEXE\\import.exe"},
        {"D:\\x.exe", "D:\\x.exe"},
        {"c:IMPORT.EXE", "c:IMPORT.EXE"},
        {"\\MAILEXE\\IMPORT.EXE", "\\MAILEXE\\IMPORT.EXE"},
        {"/usr/bin/tool", "/usr/bin/tool"},
        {"", ""},
    };
    for (const auto& [path, full] : cases) EXPECT_EQ(FullPath(path), full) << path;
    EXPECT_TRUE(FileExists(FullPath("import.exe")));
    std::filesystem::current_path(machine_.directory());
    // A current directory outside every drive stays a native path joined with "/".
    EXPECT_EQ(FullPath("a.txt"), machine_.directory().string() + "/a.txt");
    std::filesystem::current_path(before);
}

TEST_F(FormsFiles, FileExistsOnlyForARegularFile)
{
    write("Exports/dir.csv", "x");
    // The name matches regardless of case, but a directory, a wildcard pattern, a missing file, an
    // empty path and a UNC path are all false.
    const std::pair<std::string, BOOL> cases[] = {
        {"C:\\exports\\DIR.CSV", TRUE}, {"C:\\Exports", FALSE},  {"C:\\Exports\\*.csv", FALSE},
        {"C:\\Exports\\di?.csv", FALSE}, {"C:\\Exports\\none.csv", FALSE}, {"", FALSE},
        {"\\\\server\\share\\dir.csv", FALSE},
    };
    for (const auto& [path, exists] : cases) EXPECT_EQ(FileExists(path), exists) << path;
}

TEST_F(FormsFiles, SameFileComparesTheFilesThePathsReach)
{
    auto native = write("Exports/dir.csv", "x");
    write("Exports/other.csv", "y");
    std::filesystem::create_hard_link(native, machine_.directory() / "drive_c" / "linked.csv");
    std::filesystem::create_directories(machine_.directory() / "drive_d");
    std::filesystem::create_directory_symlink(machine_.directory() / "drive_c" / "Exports",
                                              machine_.directory() / "drive_d" / "mirror");
    const std::string file = "C:\\Exports\\dir.csv";
    // The first six paths reach the same file by case, "." and "..", the native path, a hard link
    // and a directory link on D:. D:\Exports does not exist.
    const std::pair<std::string, BOOL> cases[] = {
        {"C:\\Exports\\dir.csv", TRUE},
        {"c:/EXPORTS/DIR.CSV", TRUE},
        {"C:\\Exports\\..\\Exports\\.\\dir.csv", TRUE},
        {native.string(), TRUE},
        {"C:\\linked.csv", TRUE},
        {"D:\\mirror\\dir.csv", TRUE},
        {"C:\\Exports\\other.csv", FALSE},
        {"C:\\Exports\\dir.csv.txt", FALSE},
        {"D:\\Exports\\dir.csv", FALSE},
        {"", FALSE},
        {"\\\\server\\share\\dir.csv", FALSE},
    };
    for (const auto& [path, same] : cases) EXPECT_EQ(SameFile(file, path), same) << path;

    // Files that do not exist yet are the same when their full paths are.
    EXPECT_TRUE(SameFile("C:\\New\\Out.csv", "c:\\new\\sub\\..\\OUT.CSV"));
    EXPECT_FALSE(SameFile("C:\\New\\Out.csv", "C:\\New\\Out2.csv"));
}

TEST_F(FormsFiles, SettingsRoundTripThroughTheRegistry)
{
    // A missing value returns the default, which is empty when none is given.
    EXPECT_EQ(GetSetting("DORVAN", "Options", "InputFile"), "");
    EXPECT_EQ(GetSetting("DORVAN", "Options", "InputFile", "C:\\proposed.csv"), "C:\\proposed.csv");
    SaveSetting("DORVAN", "Options", "InputFile", "C:\\exports\\dir.csv");
    SaveSetting("DORVAN", "Options", "OutputFile", "");
    // Application, section and key names are matched regardless of case when reading.
    EXPECT_EQ(GetSetting("dorvan", "OPTIONS", "inputfile", "x"), "C:\\exports\\dir.csv");
    // The stored empty value is returned in place of the default.
    EXPECT_EQ(GetSetting("DORVAN", "Options", "OutputFile", "x"), "");
    EXPECT_THROW(SaveSetting("DORVAN", "", "Key", "v"), std::invalid_argument);

    // The reg tool reads the value from HKCU\Software\Program Settings\<app>\<section>.
    auto shown = simhost::testing::run_tool(machine_.directory(),
                                            {"reg", "get", "HKCU\\Software\\Program Settings\\DORVAN\\Options", "InputFile"});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_NE(shown.out.find("C:\\exports\\dir.csv"), std::string::npos) << shown.out;
}

}  // namespace
