// The program's own path, the system directory, the file search and command line words.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "kernel/command_line_split.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/paths.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary machine; SetUp writes mapi32.dll into the machine's system32
// directory and makes drive_c/Tools holding Tool.exe, so the searches below have one file in the
// standard order and one reachable only through a given path.
class SystemPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        system32_ = machine_.directory() / "drive_c" / "WINNT" / "system32";
        std::ofstream(system32_ / "mapi32.dll") << "x";
        fs::create_directories(machine_.directory() / "drive_c" / "Tools");
        std::ofstream(machine_.directory() / "drive_c" / "Tools" / "Tool.exe") << "x";
    }
    // Fault settings are cleared after each test so that none carries into the next test.
    void TearDown() override { simhost::faults::clear(); }

    // The temporary machine whose directory holds drive_c; the paths the tests expect (C:\...) are
    // its drive C seen from inside.
    simhost::testing::TempMachine machine_;
    // Kept so that a test can rename the system directory away.
    fs::path system32_;
};

// "C:\WINNT\system32" is 17 characters: with room the call returns 17, the length without the NUL,
// while a 17-byte buffer is one short and gets 18, the size needed with the NUL.
TEST_F(SystemPaths, SystemDirectoryFillsTheBufferOrSaysHowBigItMustBe)
{
    char buffer[MAX_PATH + 1];
    // Filling with '#' shows afterwards whether the call wrote anything at all.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(GetSystemDirectoryA(buffer, MAX_PATH), 17u);
    EXPECT_STREQ(buffer, "C:\\WINNT\\system32");

    char small[17];
    std::memset(small, '#', sizeof(small));
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof(small)), 18u);  // the NUL does not fit
    // When the buffer is too small, not even the first byte is written.
    EXPECT_EQ(small[0], '#');
    EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), 18u);
}

TEST_F(SystemPaths, SystemDirectoryFailsWhenTheMachineHasNone)
{
    char buffer[MAX_PATH + 1];
    // Renaming system32 leaves the machine with no system directory for this test; the next test's
    // fresh machine is unaffected.
    fs::rename(system32_, system32_.string() + ".away");
    // Clearing the error first makes sure the code checked below was set by this call.
    SetLastError(0);
    EXPECT_EQ(GetSystemDirectoryA(buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The name is given in capitals and the file on disk is lower case; the result keeps the caller's
// spelling of the name after the machine's directory.
TEST_F(SystemPaths, SearchFindsFilesWithoutRegardToCaseAndPointsAtTheName)
{
    char buffer[MAX_PATH + 1];
    LPSTR filePart = nullptr;
    DWORD length = SearchPathA(nullptr, "MAPI32.DLL", nullptr, sizeof(buffer), buffer, &filePart);
    // That path is 28 characters: "C:\" 3, "WINNT\" 6, "system32\" 9, "MAPI32.DLL" 10.
    EXPECT_EQ(length, std::strlen("C:\\WINNT\\system32\\MAPI32.DLL"));
    EXPECT_STREQ(buffer, "C:\\WINNT\\system32\\MAPI32.DLL");
    EXPECT_STREQ(filePart, "MAPI32.DLL");

    // A buffer too small gets nothing and the size needed, NUL included.
    char small[10] = "untouched";
    // The buffer holds 10 bytes, fewer than the 29 needed, so the call returns 28 + 1 = 29 and
    // leaves the buffer as it was.
    EXPECT_EQ(SearchPathA(nullptr, "MAPI32.DLL", nullptr, sizeof(small), small, &filePart), length + 1);
    EXPECT_STREQ(small, "untouched");
}

// With a full path as the name, the result takes the case found on disk ("Tool.exe"); when the
// name is searched along a path, the caller's spelling is kept ("tool.EXE").
TEST_F(SystemPaths, SearchTable)
{
    struct Case {
        LPCSTR path;
        LPCSTR name;
        LPCSTR extension;
        LPCSTR found;  // null: not found
    };
    const Case cases[] = {
        {nullptr, "NOSUCH.DLL", nullptr, nullptr},
        {nullptr, "mapi32", ".dll", "C:\\WINNT\\system32\\mapi32.dll"},
        {nullptr, "mapi32.x", ".dll", nullptr},  // the extension only completes a bare name
        {"C:\\Tools;C:\\WINNT", "tool.EXE", nullptr, "C:\\Tools\\tool.EXE"},
        {"C:\\Tools", "MAPI32.DLL", nullptr, nullptr},  // a path given replaces the standard order
        {nullptr, "C:\\TOOLS\\TOOL.EXE", nullptr, "C:\\Tools\\Tool.exe"},
        {nullptr, "C:\\Tools", nullptr, nullptr},  // directories are not files
    };
    for (const auto& c : cases) {
        // A fresh, empty buffer for each case, so nothing found by an earlier row can show up in a
        // later one.
        char buffer[MAX_PATH + 1] = "";
        SetLastError(0);
        // A null file-part pointer is accepted when the caller does not want it.
        DWORD length = SearchPathA(c.path, c.name, c.extension, sizeof(buffer), buffer, nullptr);
        if (c.found == nullptr) {
            // Streaming the name identifies which row failed.
            EXPECT_EQ(length, 0u) << c.name;
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << c.name;
        } else {
            EXPECT_STREQ(buffer, c.found) << c.name;
            EXPECT_EQ(length, std::strlen(c.found)) << c.name;
        }
    }
}

TEST_F(SystemPaths, ModuleFileNameIsCutToTheBufferAndSaysSo)
{
    char full[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, full, sizeof(full));
    // More than 4 characters are needed so that the 5-byte cut below truncates a longer name.
    ASSERT_GT(length, 4u);
    // This test program lives outside any machine drive, so its path stays native.
    EXPECT_EQ(fs::path(full), fs::canonical("/proc/self/exe"));
    // The handle of the running module names the same file as a null handle.
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), full, sizeof(full)), length);

    char cut[5];
    SetLastError(0);
    // With 5 bytes the call writes the first 4 characters and a NUL, returns the buffer size 5 and
    // sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof(cut)), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(cut), std::string(full, 4));

    char exact[MAX_PATH + 1];
    // A buffer of exactly length + 1 bytes holds the whole name and its NUL, so this is not a
    // truncation.
    EXPECT_EQ(GetModuleFileNameA(nullptr, exact, length + 1), length);

    // A handle that names no loaded module gives 0 and ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), full, sizeof(full)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(CommandLineSplit, FollowsThePlatformRules)
{
    using simhost::kernel::split_command_line;
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"TWSETUP.BIN", {"TWSETUP.BIN"}},
        {"  prog  a   b ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {"C:\\dir\\prog \"two words\" plain", {"C:\\dir\\prog", "two words", "plain"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},     // 3 backslashes and a quote: one backslash, a quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},  // 2 backslashes and a quote: one backslash, quote ends
        {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},   // backslashes before anything else stay
        {"p \"\"", {"p", ""}},
        {"", {}},
    };
    // An empty line gives no words at all, while a quoted empty pair ("p \"\"") still gives one
    // empty word.
    for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

}  // namespace
