// Starting programs: the lookup, the record of each start and the handles of the child.
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/command_line_secrets.h"
#include "kernel/process_records.h"
#include "simhost/process.h"
#include "simhost/user.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

class CreateProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools_ = machine_.directory() / "drive_c" / "Tools";
        fs::create_directories(tools_);
        auto script = tools_ / "report.exe";
        std::ofstream(script) << "#!/bin/sh\necho \"$#:$1:$2\" > \"$SIMHOST_DIR/report.txt\"\nexit 7\n";
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(tools_ / "plain.txt") << "not a program";
    }

    BOOL start(LPCSTR commandLine, DWORD flags, STARTUPINFOA& startup, PROCESS_INFORMATION& info)
    {
        std::string line = commandLine;
        return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &info);
    }

    // Starts the command line and waits for its program to end.
    void run_to_end(LPCSTR commandLine)
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(start(commandLine, 0, startup, info)) << commandLine << ": " << GetLastError();
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }

    // What the report program wrote: its argument count and first two arguments.
    std::string report()
    {
        std::ifstream trace(machine_.directory() / "report.txt");
        std::string line;
        std::getline(trace, line);
        return line;
    }

    std::vector<simhost::kernel::ProcessRecord> records()
    {
        auto database = simhost::machine::Database::open_machine();
        return simhost::kernel::list_process_records(database);
    }

    simhost::testing::TempMachine machine_;
    fs::path tools_;
};

TEST_F(CreateProcess, StartsTheProgramWithItsArgumentsAndRecordsTheStart)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION info{};
    // ".exe" is tried for a name without an extension.
    ASSERT_TRUE(start("c:\\tools\\REPORT \"two words\" x", NORMAL_PRIORITY_CLASS, startup, info)) << GetLastError();
    EXPECT_NE(info.dwProcessId, 0u);

    // The process handle is signalled once the child has ended and its exit code is known.
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_FALSE(GetExitCodeProcess(info.hThread, &exitCode));  // a thread is no process
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(report(), "2:two words:x");

    auto started = records();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, "c:\\tools\\REPORT \"two words\" x");
    EXPECT_EQ(started[0].program, "C:\\Tools\\report.exe");
    EXPECT_EQ(started[0].creation_flags, NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(started[0].show_window, std::optional<uint32_t>(SW_SHOWMINIMIZED));
    EXPECT_EQ(started[0].process_id, static_cast<int64_t>(info.dwProcessId));
    EXPECT_EQ(started[0].exit_code, std::optional<uint32_t>(7));
}

TEST_F(CreateProcess, APasswordOptionReachesTheProgramButItsRecordShowsAsterisks)
{
    run_to_end("C:\\Tools\\report.exe -p\"secret word\" /PSecret2");
    EXPECT_EQ(report(), "2:-psecret word:/PSecret2");

    auto started = records();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, "C:\\Tools\\report.exe -p******** /P********");
}

TEST(CommandLineSecrets, OnlyTheValueOfAPasswordOptionIsHidden)
{
    struct Case {
        const char* given;
        const char* recorded;
    };
    const Case cases[] = {
        {R"(C:\MAILEXE\IMPORT.EXE admin -p"secret word" -gsmtp -fC:\x.txt -v)",
         R"(C:\MAILEXE\IMPORT.EXE admin -p******** -gsmtp -fC:\x.txt -v)"},
        {"IMPORT.EXE admin -pa", "IMPORT.EXE admin -p********"},
        {"IMPORT.EXE admin \"-Pquoted whole\"  -v", "IMPORT.EXE admin -P********  -v"},
        {"IMPORT.EXE admin -p -v", "IMPORT.EXE admin -p -v"},  // no value: nothing to hide
        {"-pname.exe x", "-pname.exe x"},                      // the program is no option
        {"net send ADMIN1 parts pp -xp", "net send ADMIN1 parts pp -xp"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(simhost::kernel::hide_command_line_secrets(c.given), c.recorded) << c.given;
}

// Runs the test in `directory`, and back where it was afterwards.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const fs::path& directory) : previous_(fs::current_path()) { fs::current_path(directory); }
    ~CurrentDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST_F(CreateProcess, ABareNameIsNeverTakenFromTheCurrentDirectory)
{
    auto system = machine_.directory() / "drive_c" / "WINNT" / "system32";
    auto downloads = machine_.directory() / "drive_c" / "Downloads";
    fs::create_directories(system);
    fs::create_directories(downloads);
    fs::copy_file(tools_ / "report.exe", system / "report.exe");
    for (const char* name : {"report.exe", "lonely.exe"}) {
        auto planted = downloads / name;
        std::ofstream(planted) << "#!/bin/sh\necho planted > \"$SIMHOST_DIR/planted.txt\"\n";
        fs::permissions(planted, fs::perms::owner_all);
    }
    CurrentDirectory inDownloads(downloads);
    run_to_end("report x");
    EXPECT_EQ(report(), "1:x:");
    EXPECT_FALSE(fs::exists(machine_.directory() / "planted.txt"));
    EXPECT_EQ(WinExec("lonely", SW_SHOWDEFAULT), static_cast<UINT>(ERROR_FILE_NOT_FOUND));

    // Named with a path, a program of the current directory runs.
    run_to_end(".\\lonely");
    EXPECT_TRUE(fs::exists(machine_.directory() / "planted.txt"));
    auto started = records();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, "C:\\WINNT\\system32\\report.exe");
    EXPECT_EQ(started[1].program, "C:\\Downloads\\lonely.exe");
}

TEST_F(CreateProcess, FailuresSayWhy)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    struct Case {
        const char* line;
        DWORD flags;
        DWORD error;
    };
    const Case cases[] = {
        {"NOSUCH.BIN", 0, ERROR_FILE_NOT_FOUND},
        {"C:\\Tools\\plain.txt", 0, ERROR_ACCESS_DENIED},
        {"   ", 0, ERROR_FILE_NOT_FOUND},
        {"C:\\Tools\\report.exe", 0x00000010 /* CREATE_NEW_CONSOLE */, ERROR_CALL_NOT_IMPLEMENTED},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(start(c.line, c.flags, startup, info)) << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
    }
    startup.dwFlags = 0x00000100;  // STARTF_USESTDHANDLES
    EXPECT_FALSE(start("C:\\Tools\\report.exe", 0, startup, info));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_TRUE(records().empty());
}

}  // namespace
