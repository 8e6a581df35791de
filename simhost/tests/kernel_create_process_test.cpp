// Starting programs: the lookup, the record of each start and the handles of the child.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "kernel/command_line_secrets.h"
#include "kernel/process_records.h"
#include "kernel/program_notes.h"
#include "machine/system_programs.h"
#include "simhost/process.h"
#include "simhost/user.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

// Fixture: a temporary machine whose C: drive holds a Tools folder with a shell script named
// report.exe and a text file that is no program.
class CreateProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools_ = machine_.directory() / "drive_c" / "Tools";
        fs::create_directories(tools_);
        auto script = tools_ / "report.exe";
        // report.exe writes its argument count and first two arguments, joined by colons, to
        // report.txt in the machine directory and exits with 7. Tests can then see how the command
        // line was split and which exit code was kept.
        std::ofstream(script) << "#!/bin/sh\necho \"$#:$1:$2\" > \"$SIMHOST_DIR/report.txt\"\nexit 7\n";
        // owner_all makes the script executable. plain.txt keeps no execute permission, for the
        // access-denied case.
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(tools_ / "plain.txt") << "not a program";
    }

    BOOL start(LPCSTR commandLine, DWORD flags, STARTUPINFOA& startup, PROCESS_INFORMATION& info)
    {
        // The command line is passed as a writable char pointer, so the literal is first copied
        // into a string whose buffer can be handed over.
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
        // Waits at most 10 seconds for the child, then closes both handles.
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }

    // What the report program wrote: its argument count and first two arguments.
    std::string report()
    {
        std::ifstream trace(machine_.directory() / "report.txt");
        std::string line;
        // Only the first line is read. It stays empty if the program never wrote the file.
        std::getline(trace, line);
        return line;
    }

    std::vector<simhost::kernel::ProcessRecord> records()
    {
        // The records are read from the machine database on each call, so they include every start
        // made so far.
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
    // The thread handle is signalled as well once the child has ended.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_FALSE(GetExitCodeProcess(info.hThread, &exitCode));  // a thread is no process
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // Once closed, the process handle is no longer valid.
    EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The quoted "two words" arrives as a single argument, so report counts 2.
    EXPECT_EQ(report(), "2:two words:x");

    auto started = records();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, "c:\\tools\\REPORT \"two words\" x");
    // The record keeps the command line as typed, but the program as found: the real case of the
    // path, with ".exe" added.
    EXPECT_EQ(started[0].program, "C:\\Tools\\report.exe");
    EXPECT_EQ(started[0].creation_flags, NORMAL_PRIORITY_CLASS);
    // show_window is recorded because STARTF_USESHOWWINDOW was set. Without that flag it would not
    // be taken from the startup info.
    EXPECT_EQ(started[0].show_window, std::optional<uint32_t>(SW_SHOWMINIMIZED));
    EXPECT_EQ(started[0].process_id, static_cast<int64_t>(info.dwProcessId));
    EXPECT_EQ(started[0].exit_code, std::optional<uint32_t>(7));
}

// A program that is not one of simhost's says nothing of secrets: it gets its words as
// given, and they are recorded as given, whatever they look like.
TEST_F(CreateProcess, AnotherProgramGetsAndRecordsItsWordsAsGiven)
{
    run_to_end("C:\\Tools\\report.exe -p\"secret word\" /PSecret2");
    // Splitting removes the quotes inside -p"secret word", so the child gets "-psecret word" as
    // one argument. The record keeps the line untouched.
    EXPECT_EQ(report(), "2:-psecret word:/PSecret2");

    auto started = records();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, "C:\\Tools\\report.exe -p\"secret word\" /PSecret2");
}

// What anyone on the machine can read of a running process's arguments.
std::string visible_arguments(DWORD processId)
{
    // /proc/<pid>/cmdline separates arguments with NUL bytes. They become '|', so the final NUL
    // shows as a trailing '|'.
    std::ifstream in("/proc/" + std::to_string(processId) + "/cmdline", std::ios::binary);
    std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(arguments.begin(), arguments.end(), '\0', '|');
    return arguments;
}

// The descriptors the process holds open, by what they lead to.
std::string open_descriptors(DWORD processId)
{
    std::string targets;
    // Each entry under /proc/<pid>/fd is a symbolic link to what the descriptor refers to. A link
    // that cannot be read adds an empty line instead of throwing.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(processId) + "/fd")) {
        std::error_code error;
        targets += fs::read_symlink(entry.path(), error).string() + "\n";
    }
    return targets;
}

TEST_F(CreateProcess, AProgramOfOursGetsItsCommandLinePrivatelyAndOthersSeeItsSecretsHidden)
{
    // holder.exe is a program of simhost's own. The test polls for its started-words.txt, looks at
    // the running process, then writes release.txt and waits for the end.
    fs::copy_file(SIMHOST_TEST_STARTED_PROGRAM_PATH, tools_ / "holder.exe");
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // -p"secret word" and -Pool carry the secret option in either case. /Pages is no option, \"-p
    // starts with an escaped quote, and the quoted "-p" alone has no value.
    ASSERT_TRUE(start("C:\\Tools\\holder.exe admin -p\"secret word\" -Pool /Pages \\\"-p \"-p\"", 0, startup, info))
        << GetLastError();
    auto words = machine_.directory() / "started-words.txt";
    // Polls every 10 ms, at most 3000 times, so about 30 seconds.
    for (int waited = 0; waited < 3000 && !fs::exists(words); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // The program has its words, secrets and all ...
    EXPECT_EQ(simhost::testing::read_file(words),
              "C:\\Tools\\holder.exe\nadmin\n-psecret word\n-Pool\n/Pages\n\"-p\n-p\n");
    // ... while its arguments, which every local user can read, hide the values of its
    // secret option, and the channel they came by is closed.
    EXPECT_EQ(visible_arguments(info.dwProcessId), "C:\\Tools\\holder.exe|admin|-p********|-P********|/Pages|\"-p|-p|");
    // A memfd link among the descriptors would mean the channel is still open.
    EXPECT_EQ(open_descriptors(info.dwProcessId).find("memfd:"), std::string::npos);
    std::ofstream(machine_.directory() / "release.txt") << "done";
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    auto started = records();
    ASSERT_EQ(started.size(), 1u);
    // The record hides the same values as /proc shows hidden, but keeps the rest of the line as
    // given, quotes and escapes included.
    EXPECT_EQ(started[0].command_line, "C:\\Tools\\holder.exe admin -p******** -P******** /Pages \\\"-p \"-p\"");
}

TEST_F(CreateProcess, AChannelThatCannotBeReadEndsTheProgramRatherThanRunItWithHiddenWords)
{
    fs::copy_file(SIMHOST_TEST_STARTED_PROGRAM_PATH, tools_ / "holder.exe");
    auto script = tools_ / "stale.exe";
    // stale.exe starts holder.exe with a descriptor number that leads to no channel, and with
    // arguments already masked. holder must stop with exit code 1 and a message rather than go on
    // with the masked words.
    std::ofstream(script) << "#!/bin/sh\nSIMHOST_COMMAND_LINE_FD=77 exec \"$SIMHOST_DIR/drive_c/Tools/holder.exe\" "
                             "-p******** 2> \"$SIMHOST_DIR/stale.txt\"\n";
    fs::permissions(script, fs::perms::owner_all);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(start("C:\\Tools\\stale.exe", 0, startup, info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 1u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_NE(simhost::testing::read_file(machine_.directory() / "stale.txt")
                  .find("the command line of this program cannot be read (SIMHOST_COMMAND_LINE_FD=77)"),
              std::string::npos);
    // Without started-words.txt, holder never got to handing out its words.
    EXPECT_FALSE(fs::exists(machine_.directory() / "started-words.txt"));
}

TEST_F(CreateProcess, TheImportProgramsPasswordIsHiddenInEveryFormItTakes)
{
    // For the import program, both -Pool and the quoted "-psecret8 x" are masked in the record,
    // while the bare -p stays as it is.
    simhost::machine::install_import_program(machine_.directory(), SIMHOST_IMPORT_PATH);
    run_to_end("C:\\MAILEXE\\IMPORT.EXE admin -Pool \"-psecret8 x\" -p -fC:\\none.txt");
    auto started = records();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, "C:\\MAILEXE\\IMPORT.EXE admin -P******** -p******** -p -fC:\\none.txt");
    EXPECT_EQ(started[0].exit_code, std::optional<uint32_t>(1));  // no import file there
}

TEST(ProgramNotes, TellTheProgramsOfOursFromOthersAndTheirSecretOptions)
{
    // The notes are read from the program file itself. A shell script, the start of an ELF file
    // and an empty file all give no channel and no secret options.
    auto import = simhost::kernel::read_program_notes(SIMHOST_IMPORT_PATH);
    EXPECT_TRUE(import.reads_command_line_channel);
    EXPECT_EQ(import.secret_options, std::vector<std::string>{"-p"});
    auto net = simhost::kernel::read_program_notes(SIMHOST_NET_PATH);
    EXPECT_TRUE(net.reads_command_line_channel);
    EXPECT_TRUE(net.secret_options.empty());
    simhost::testing::TempMachine machine;
    for (const char* content : {"#!/bin/sh\n", "\x7f" "ELF\2\1\1", ""}) {
        std::ofstream(machine.directory() / "other") << content;
        auto other = simhost::kernel::read_program_notes(machine.directory() / "other");
        EXPECT_FALSE(other.reads_command_line_channel) << content;
        EXPECT_TRUE(other.secret_options.empty()) << content;
    }
}

TEST(CommandLineSecrets, OnlyTheValuesOfTheProgramsOwnSecretOptionsAreHidden)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    // The option letter matches in either case, and quotes around or inside the option are taken
    // apart as in splitting. Any value becomes eight asterisks whatever its length, and a bare
    // option is left alone. Words starting with '/' or an escaped quote, and the program name
    // itself, are kept.
    const Case importCases[] = {
        {R"(C:\MAILEXE\IMPORT.EXE admin -p"secret word" -gsmtp -fC:\x.txt -v)",
         R"(C:\MAILEXE\IMPORT.EXE admin -p******** -gsmtp -fC:\x.txt -v)"},
        {"IMPORT.EXE admin -pa", "IMPORT.EXE admin -p********"},
        {"IMPORT.EXE admin \"-Pquoted whole\"  -v", "IMPORT.EXE admin -P********  -v"},
        {"IMPORT.EXE admin \"-psecret8", "IMPORT.EXE admin -p********"},  // a quote left open
        {"IMPORT.EXE admin -\"p\"secret9 -v", "IMPORT.EXE admin -p******** -v"},
        {"IMPORT.EXE admin -Pool", "IMPORT.EXE admin -P********"},
        {"IMPORT.EXE admin -p -v", "IMPORT.EXE admin -p -v"},  // no value: nothing to hide
        // Not options of this program: it takes such words for its account, or refuses them.
        {"IMPORT.EXE admin /Psecret1 /P x \\\"-px", "IMPORT.EXE admin /Psecret1 /P x \\\"-px"},
        {"-pname.exe x", "-pname.exe x"},  // the program is no option
        {"", ""},
    };
    const std::vector<std::string> importOptions{"-p"};
    for (const auto& c : importCases)
        EXPECT_EQ(simhost::kernel::hide_command_line_secrets(c.given, importOptions), c.shown) << c.given;
    // A program without secret options keeps every word.
    for (const char* line : {"net send ADMIN1 /pages full", "tool -Pool -psecret"})
        EXPECT_EQ(simhost::kernel::hide_command_line_secrets(line, {}), line);
}

// Runs the test in `directory`, and back where it was afterwards.
class CurrentDirectory {
public:
    // The constructor keeps the old directory and switches to the new one. The destructor switches
    // back, even when an ASSERT leaves the test early.
    explicit CurrentDirectory(const fs::path& directory) : previous_(fs::current_path()) { fs::current_path(directory); }
    ~CurrentDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST_F(CreateProcess, ABareNameIsNeverTakenFromTheCurrentDirectory)
{
    // A real report.exe goes into system32 and planted programs into Downloads, which then becomes
    // the current directory.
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
    // The bare name finds system32's report.exe, giving "1:x:", and no planted program writes
    // planted.txt.
    run_to_end("report x");
    EXPECT_EQ(report(), "1:x:");
    EXPECT_FALSE(fs::exists(machine_.directory() / "planted.txt"));
    // A name found only in the current directory is not found at all by WinExec either.
    EXPECT_EQ(WinExec("lonely", SW_SHOWDEFAULT), static_cast<UINT>(ERROR_FILE_NOT_FOUND));

    // Named with a path, a program of the current directory runs.
    run_to_end(".\\lonely");
    // Named with ".\\", the current-directory program runs. The records show both starts with
    // their resolved paths.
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
    // An unknown name, a file without execute permission, a blank command line and the
    // CREATE_NEW_CONSOLE flag each fail with their own error.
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
    // Asking for standard handles in the startup info is refused as not implemented.
    startup.dwFlags = 0x00000100;  // STARTF_USESTDHANDLES
    EXPECT_FALSE(start("C:\\Tools\\report.exe", 0, startup, info));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    // No failed start leaves a record.
    EXPECT_TRUE(records().empty());
}

}  // namespace
