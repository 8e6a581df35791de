// The postoffice's IMPORT program as `simhost init` installs it: what it imports, what it
// reports and logs, and the command lines it refuses, never showing the password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tool_runner.h"

namespace {

using simhost::testing::read_file;
using simhost::testing::ToolResult;

// The password is kept in one constant so the searches of stdout, stderr and the log look for
// exactly what was passed on the command line.
constexpr const char* kPassword = "Secr3tPw";

// Each test makes its own machine with `simhost init` in a temporary directory and removes it in
// TearDown. The import file lives under drive_c/EXPORT, and the postoffice lives under
// drive_m/MAILDATA.
class MailImportProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // A random suffix keeps separate runs from sharing one machine directory.
        machine_ = std::filesystem::temp_directory_path() / ("simhost-import-" + std::to_string(random()));
        auto made = simhost::testing::run_tool(machine_, {"init"});
        ASSERT_EQ(made.exit_code, 0) << made.err;
        // The commands name this folder in other cases, such as C:\Export or C:\EXPORT, relying on
        // the drive mapping to find existing names without regard to case.
        std::filesystem::create_directories(machine_ / "drive_c" / "EXPORT");
    }
    void TearDown() override { std::filesystem::remove_all(machine_); }

    void write_import_file(const std::string& text)
    {
        std::ofstream(machine_ / "drive_c" / "EXPORT" / "import.txt", std::ios::binary) << text;
    }
    ToolResult run_import(std::vector<std::string> words)
    {
        // The program's native path becomes the first word. The environment passes SIMHOST_DIR so
        // the program finds this machine.
        words.insert(words.begin(), (machine_ / "drive_c" / "MAILEXE" / "IMPORT.EXE").string());
        simhost::testing::RunOptions options;
        options.environment = {{"SIMHOST_DIR", machine_.string()}};
        return simhost::testing::run_program(words, options);
    }
    std::filesystem::path maildata() const { return machine_ / "drive_m" / "MAILDATA"; }

    std::filesystem::path machine_;
};

TEST_F(MailImportProgram, ImportsTheGoodLinesReportsAndLogsTheBadOnesAndKeepsThePasswordToItself)
{
    write_import_file("A Alice Archer\tSMTP:alice@example.org\r\n"
                      "A Carol Crane\tSMTP:\r\n"
                      "A Bob Baker\tSMTP:bob@example.org\r\n");
    // The lower-case "-gsmtp" is reported as "SMTP". The file is named as C:\Export\IMPORT.TXT,
    // and the report echoes that spelling as given.
    auto run = run_import({"admin", std::string("-p") + kPassword, "-gsmtp", "-fC:\\Export\\IMPORT.TXT",
                           "-v", "-l"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "Import into the postoffice at M:\\MAILDATA\n"
                       "Administrator: admin\n"
                       "Default address type: SMTP\n"
                       "Import file: C:\\Export\\IMPORT.TXT\n"
                       "  added    Alice Archer  SMTP:alice@example.org\n"
                       "  added    Bob Baker  SMTP:bob@example.org\n"
                       "  line 2: no SMTP address for Carol Crane\n"
                       "2 addresses imported, 1 failed\n"
                       "Errors logged in M:\\MAILDATA\\LOG\\IMPORT.LOG\n");
    // The postoffice's IMPORT.TXT holds only the lines that were imported, without the leading
    // "A".
    EXPECT_EQ(read_file(maildata() / "IMPORT.TXT"), "Alice Archer\tSMTP:alice@example.org\r\n"
                                                    "Bob Baker\tSMTP:bob@example.org\r\n");
    auto log = read_file(maildata() / "LOG" / "IMPORT.LOG");
    EXPECT_NE(log.find("  line 2: no SMTP address for Carol Crane\r\n  2 imported, 1 failed\r\n"), std::string::npos)
        << log;
    // The password must show nowhere: not in stdout, not in stderr, and not in the log file.
    for (const auto& text : {run.out, run.err, log}) EXPECT_EQ(text.find(kPassword), std::string::npos);

    // Again with -c: the SMTP addresses go first, so only the new one stays.
    write_import_file("A Dan Dyer\tSMTP:dan@example.org\r\n");
    // No -p is given this time. The report says the two SMTP addresses imported before were
    // deleted, leaving only Dan's line.
    run = run_import({"admin", "-gSMTP", "-fC:\\EXPORT\\import.txt", "-c"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("Deleted 2 SMTP addresses\n"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(maildata() / "IMPORT.TXT"), "Dan Dyer\tSMTP:dan@example.org\r\n");
}

TEST_F(MailImportProgram, RefusesCommandLinesItCannotRunWith)
{
    write_import_file("A Alice Archer\tPCM:ORG/SITE/ALICEA\r\n");
    struct Case {
        std::vector<std::string> words;
        std::string said;
    };
    // Every case must exit with 1, give its reason on stderr and print nothing on stdout. No case
    // may write the postoffice's IMPORT.TXT.
    const Case cases[] = {
        {{"admin", std::string("-p") + kPassword}, "no import file given"},
        {{"admin", "-fC:\\EXPORT\\none.txt"}, "cannot find the import file C:\\EXPORT\\none.txt"},
        {{"-fC:\\EXPORT\\import.txt"}, "no administrator account"},
        {{"admin", "-d", "-fC:\\EXPORT\\import.txt"}, "-d takes the postoffice's drive letter"},
        {{"admin", "-dQ", "-fC:\\EXPORT\\import.txt"}, "no postoffice at Q:\\MAILDATA"},
        {{"admin", "-gx25", "-fC:\\EXPORT\\import.txt"}, "-g takes the default address type"},
        {{"admin", "-x", "-fC:\\EXPORT\\import.txt"}, "unknown option -x"},
        // A password with a blank arrives as two words; the second is not repeated.
        {{"admin", "-pSecr3t", "Pw", "-fC:\\EXPORT\\import.txt"}, "a second word stands beside"},
    };
    for (const Case& refused : cases) {
        auto run = run_import(refused.words);
        EXPECT_EQ(run.exit_code, 1) << refused.said;
        EXPECT_NE(run.err.find(refused.said), std::string::npos) << run.err;
        // The first case's password "Secr3tPw" contains "Pw", so this check also covers the whole
        // password never being echoed.
        EXPECT_EQ(run.err.find("Pw"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(maildata() / "IMPORT.TXT"));
}

}  // namespace
