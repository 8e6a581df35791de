// The quenlith program itself, on a machine made with the simhost tool, driven by an
// operator script as a person at the screen would drive it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "quenlith_machine.h"
#include "tool_runner.h"

namespace {

using namespace std::chrono_literals;
using simhost::testing::run_program;
using simhost::testing::run_tool;

class QuenlithProgram : public ::testing::Test {
protected:
    // Runs quenlith with the script's actions (in the directory, when one is given); what
    // it printed is kept for the test.
    simhost::testing::ToolResult RunWizard(const std::string& script,
                                           std::optional<std::filesystem::path> directory = std::nullopt)
    {
        auto scriptFile = machine_.Root() / "operator.txt";
        std::ofstream(scriptFile) << script;
        return run_program({QUENLITH_PATH}, {.directory = directory, .environment = Environment(scriptFile)});
    }
    // Runs quenlith with its actions fed through a pipe: `first`; then, once the program has
    // printed `shown`, `meanwhile` changes the machine as someone else at it would; then
    // `rest`.
    simhost::testing::ToolResult RunWizardInSteps(const std::string& first, const std::string& shown,
                                                  const std::function<void()>& meanwhile, const std::string& rest)
    {
        auto pipe = machine_.Root() / "operator.pipe";
        auto outFile = (machine_.Root() / "wizard.out").string();
        auto errFile = (machine_.Root() / "wizard.err").string();
        EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // A program that ends early closes the pipe; a write then fails instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
        pid_t child = simhost::testing::spawn_program({QUENLITH_PATH}, {.environment = Environment(pipe)}, outFile,
                                                      errFile, true);
        auto deadline = std::chrono::steady_clock::now() + 60s;
        // The writing end opens once the program has opened the pipe to read its actions.
        int writer = -1;
        while ((writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(writer, 0) << "the program never read its actions";
        if (writer >= 0) fcntl(writer, F_SETFL, 0);
        auto send = [writer](const std::string& text) {
            for (std::size_t sent = 0; writer >= 0 && sent < text.size();) {
                ssize_t count = write(writer, text.data() + sent, text.size() - sent);
                if (count <= 0) return;
                sent += static_cast<std::size_t>(count);
            }
        };
        send(first);
        while (simhost::testing::read_file(outFile).find(shown) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        meanwhile();
        send(rest);
        if (writer >= 0) close(writer);
        int status = 0;
        waitpid(child, &status, 0);
        return {simhost::testing::exit_code_of(status), simhost::testing::read_file(outFile),
                simhost::testing::read_file(errFile)};
    }
    std::vector<std::pair<std::string, std::string>> Environment(const std::filesystem::path& script) const
    {
        return {{"SIMHOST_DIR", machine_.Root().string()}, {"SIMHOST_OPERATOR", script.string()}};
    }
    std::filesystem::path DriveC() const { return machine_.DriveC(); }
    void CopyExampleExport() const { machine_.CopyExampleExport(); }

    wizard_testing::QuenlithMachine machine_;
};

// From the welcome page to the name page, the export file read with SMTP addresses.
std::string ToNamePage(const std::string& exportPath)
{
    return "click frmmain.cmdnext\ntype frm2.txtinputfile " + exportPath +
           "\ntype frm2.txtoutputfile C:\\exports\\import.txt\nwait 100\nclick frm2.cmdNext\n"
           "click frm3.Option1(2)\nclick frm3.cmdnext\nwait 100\n";
}

// On to the what-next page with the example export (or another file of its rows); Alice
// Archer is chosen first, then Bob Baker and Help Desk together.
std::string ToWhatNextPage(const std::string& exportPath)
{
    return ToNamePage(exportPath) + R"(select frm4.ListView1 a1
click frm4.cmdaddmailbox(0)
select frm4.ListView1 a4 a2
click frm4.cmdaddmailbox(0)
wait 100
click frm4.cmdnext
)";
}
const std::string kToWhatNextPage = ToWhatNextPage("C:\\exports\\directory-export.csv");
// From the what-next page through the IMPORT.EXE pages to Finish, the program named as given.
std::string ThroughFinish(const std::string& program)
{
    return "click frm4a.Label3\nclick frm4a.cmdNext\ntype frm5.txtimportfile " + program +
           "\nwait 100\nclick frm5.cmdNext\nclick Frm5a.cmdNext\ntype frm6.txtadminname admin\nwait 100\n"
           "answer no\nclick frm6.cmdNext\n";
}

TEST_F(QuenlithProgram, DoneWritesTheImportFileForTheChosenNames)
{
    CopyExampleExport();
    auto run = RunWizard(kToWhatNextPage + "click frm4a.cmdCancel\n");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Process Completed Successfully! -> OK"), std::string::npos);
    EXPECT_EQ(simhost::testing::read_file(DriveC() / "exports" / "import.txt"),
              wizard_testing::kImportFileOfThreeNames);
}

TEST_F(QuenlithProgram, FinishRunsImportWithTheChosenOptionsAndWaitsForIt)
{
    CopyExampleExport();
    auto run = RunWizard(kToWhatNextPage + R"(click frm4a.Label3
click frm4a.cmdNext
type frm5.txtimportfile C:\MAILEXE\IMPORT.EXE
wait 100
click frm5.cmdNext
click Frm5a.Label4
click Frm5a.cmdNext
type frm6.txtadminname admin
type frm6.txtpassword secret word
wait 100
answer no
click frm6.cmdNext
)");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("3 addresses imported, 0 failed"), std::string::npos) << run.out;
    EXPECT_LT(run.out.find("3 addresses imported"), run.out.find("Do you want to export another file ?"));
    // The password shows only in the echo of the operator's own typing.
    EXPECT_NE(run.out.find("txtpassword: [***********]"), std::string::npos);
    EXPECT_EQ(run.out.find("secret"), run.out.rfind("secret"));
    EXPECT_EQ(simhost::testing::read_file(machine_.Root() / "drive_m" / "MAILDATA" / "IMPORT.TXT"),
              "Help Desk\tSMTP:help@org.example\r\nBob Baker\tSMTP:BobB@org.example\r\n"
              "Alice Archer\tSMTP:AliceA@org.example\r\n");
    auto started = run_tool(machine_.Root(), {"processes", "list", "--json"});
    // The record of the start keeps the password to itself.
    EXPECT_NE(started.out.find(R"(C:\\MAILEXE\\IMPORT.EXE admin -p******** -gsmtp -fC:\\exports\\import.txt -v)"),
              std::string::npos)
        << started.out;
    EXPECT_EQ(started.out.find("secret"), std::string::npos) << started.out;
}

TEST_F(QuenlithProgram, MailsTheImportFileToTheRecipientsTheOperatorNames)
{
    CopyExampleExport();
    auto loaded = run_tool(machine_.Root(), {"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    auto run = RunWizard(kToWhatNextPage + R"(click frm4a.Label4
mail Alice Archer
answer no
click frm4a.cmdNext
)");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    auto mail = run_tool(machine_.Root(), {"mail", "list", "--json"});
    EXPECT_NE(mail.out.find("DORVAN Utility"), std::string::npos) << mail.out;
    EXPECT_NE(mail.out.find("Alice Archer"), std::string::npos) << mail.out;
    EXPECT_NE(mail.out.find("A Help Desk\\tSMTP:help@org.example"), std::string::npos) << mail.out;
}

TEST_F(QuenlithProgram, RefusesAnImportFileThatIsTheExportFile)
{
    CopyExampleExport();
    const std::string exportText = simhost::testing::read_file(DriveC() / "exports" / "directory-export.csv");
    auto run = RunWizard(R"(click frmmain.cmdnext
type frm2.txtinputfile C:\exports\directory-export.csv
type frm2.txtoutputfile c:\EXPORTS\..\exports\Directory-Export.CSV
wait 100
click frm2.cmdNext
click frm2.cmdcancel
)");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The import file c:\\EXPORTS\\..\\exports\\Directory-Export.CSV and the export file "
                           "C:\\exports\\directory-export.csv are the same file."),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("(frm3)"), std::string::npos) << run.out;
    EXPECT_EQ(simhost::testing::read_file(DriveC() / "exports" / "directory-export.csv"), exportText);
}

// The import path names no file when the file page checks it; before Done someone makes it
// a link to the export file. Done is refused, and so is Done again: the export file stays.
TEST_F(QuenlithProgram, DoneRefusesAnImportPathMadeALinkToTheExportFileEachTime)
{
    CopyExampleExport();
    const auto exportFile = DriveC() / "exports" / "directory-export.csv";
    const std::string exportText = simhost::testing::read_file(exportFile);
    auto run = RunWizardInSteps(
        kToWhatNextPage, "(frm4a) ---",
        [&] { std::filesystem::create_symlink(exportFile, DriveC() / "exports" / "import.txt"); },
        "click frm4a.cmdCancel\nclick frm4a.cmdCancel\nclick frm4a.Label4\nclick frm4a.cmdCancel\n");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::string refusal = "The import file C:\\exports\\import.txt could not be created or written. It is the "
                                "export file itself, which must not be overwritten.";
    auto first = run.out.find(refusal);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(refusal, first + 1), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Process Completed Successfully!"), std::string::npos) << run.out;
    EXPECT_EQ(simhost::testing::read_file(exportFile), exportText);
}

// The current directory is never searched for a program: IMPORT.EXE typed as a name that
// exists there is started by the full path the page found it under.
TEST_F(QuenlithProgram, FinishStartsImportNamedRelativeToTheCurrentDirectory)
{
    CopyExampleExport();
    auto run = RunWizard(kToWhatNextPage + ThroughFinish("IMPORT.EXE"), DriveC() / "MAILEXE");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("3 addresses imported, 0 failed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("could not be started"), std::string::npos) << run.out;
    auto started = run_tool(machine_.Root(), {"processes", "list", "--json"});
    EXPECT_NE(started.out.find(R"(C:\\MAILEXE\\IMPORT.EXE admin -p)"), std::string::npos) << started.out;
}

// An export file converted to CR LF twice, with a blank last line and an end-of-file mark
// after it, reads as the original; an empty one is refused as empty.
TEST_F(QuenlithProgram, ReadsATwiceConvertedExportAndRefusesAnEmptyOne)
{
    CopyExampleExport();
    std::string text = simhost::testing::read_file(DriveC() / "exports" / "directory-export.csv");
    std::string converted;
    for (char ch : text) converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::ofstream(DriveC() / "exports" / "converted.csv", std::ios::binary) << converted << "   \r\r\n\x1a";
    auto run = RunWizard(ToWhatNextPage("C:\\exports\\converted.csv") + "click frm4a.cmdCancel\n");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Process Completed Successfully! -> OK"), std::string::npos) << run.out;
    EXPECT_EQ(simhost::testing::read_file(DriveC() / "exports" / "import.txt"),
              wizard_testing::kImportFileOfThreeNames);

    std::ofstream(DriveC() / "exports" / "empty.csv", std::ios::binary).flush();
    run = RunWizard(ToNamePage("C:\\exports\\empty.csv") + "click frm3.cmdcancel\n");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The export file cannot be used: it is empty."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("the row after the column names"), std::string::npos) << run.out;
}

TEST_F(QuenlithProgram, TwoRowsWithOneAliasEachGiveTheirOwnLine)
{
    std::filesystem::create_directories(DriveC() / "exports");
    std::ofstream(DriveC() / "exports" / "twins.csv", std::ios::binary)
        << "Obj-Class,Display Name,Alias Name,E-mail Addresses\r\n"
           "Mailbox,Sam Smith,Sam,SMTP:sam.smith@org.example\r\n"
           "Mailbox,\"Sam \"\"Junior\"\" Smith\",Sam,SMTP:sam.junior@org.example\r\n"
           "Mailbox,Tess Tate,TessT,\r\n";
    auto run = RunWizard(ToNamePage("C:\\exports\\twins.csv") + R"(click frm4.cmdall(0)
wait 100
click frm4.cmdnext
click frm4a.cmdCancel
)");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(simhost::testing::read_file(DriveC() / "exports" / "import.txt"),
              "A Tess Tate\tSMTP:\r\n"
              "A Sam \"Junior\" Smith\tSMTP:sam.junior@org.example\r\n"
              "A Sam Smith\tSMTP:sam.smith@org.example\r\n");
}

// Another user prepares the directory where the machine is to be (writable by all, or their
// own). The tool makes no machine there; and a machine in such a directory, with the IMPORT
// program swapped for the other user's, is refused by the tool and by the wizard, which
// never reaches Finish to hand that program the password.
TEST_F(QuenlithProgram, AMachineAnotherUserCouldChangeIsRefusedByTheToolAndTheWizard)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Prepares the directory as the other user would; false when this test cannot.
        std::function<bool(const fs::path&)> prepare;
        const char* what;
        bool othersOwnIt;
    };
    const Case cases[] = {
        {"writable by all", [](const fs::path& directory) { return chmod(directory.c_str(), 0777) == 0; },
         " is writable by other users (mode 0777)", false},
        // Only root can give a directory away.
        {"another user's",
         [](const fs::path& directory) { return geteuid() == 0 && chown(directory.c_str(), 65534, 65534) == 0; },
         " belongs to another user (uid 65534)", true},
    };
    CopyExampleExport();
    const auto planted = DriveC() / "MAILEXE" / "IMPORT.EXE";
    const auto ran = machine_.Root() / "planted-program-ran";
    std::ofstream(planted, std::ios::trunc) << "#!/bin/sh\necho \"$@\" > " << ran.string() << "\n";
    fs::permissions(planted, fs::perms::owner_all);
    for (const Case& c : cases) {
        auto refusal = [&c](const fs::path& directory) {
            return "the machine directory " + directory.string() + c.what +
                   ": they could change what the machine runs and keeps, so it is not used; " +
                   (c.othersOwnIt ? "make the machine in a directory of your own"
                                  : "chmod go-w " + directory.string() + " if nobody else has changed it") +
                   "\n";
        };
        const auto prepared = fs::temp_directory_path() / ("prepared-machine-" + std::to_string(getpid()));
        fs::create_directory(prepared);
        if (!c.prepare(prepared)) {
            fs::remove(prepared);
            std::cout << "[ skipped  ] " << c.name << ": only root can give a directory to another user\n";
            continue;
        }
        auto init = run_tool(prepared, {"init"});
        EXPECT_EQ(init.exit_code, 1) << c.name;
        EXPECT_EQ(init.err, "simhost: " + refusal(prepared)) << c.name;
        EXPECT_FALSE(fs::exists(prepared / "drive_c")) << c.name;
        EXPECT_FALSE(fs::exists(prepared / "machine.db")) << c.name;
        fs::remove(prepared);

        ASSERT_TRUE(c.prepare(machine_.Root()));
        auto listed = run_tool(machine_.Root(), {"computer", "list"});
        EXPECT_EQ(listed.exit_code, 1) << c.name;
        EXPECT_EQ(listed.err, "simhost: " + refusal(machine_.Root())) << c.name;
        auto run = RunWizard(kToWhatNextPage + "click frm4a.Label3\nclick frm4a.cmdNext\ntype frm5.txtimportfile "
                                               "C:\\MAILEXE\\IMPORT.EXE\nwait 100\nclick frm5.cmdNext\n"
                                               "click Frm5a.cmdNext\ntype frm6.txtadminname admin\n"
                                               "type frm6.txtpassword secret\nwait 100\nanswer no\n"
                                               "click frm6.cmdNext\n");
        EXPECT_EQ(run.exit_code, 1) << c.name << run.out;
        EXPECT_EQ(run.err, "quenlith: " + refusal(machine_.Root())) << c.name;
        EXPECT_FALSE(fs::exists(ran)) << c.name;
        ASSERT_EQ(chown(machine_.Root().c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(machine_.Root().c_str(), 0700), 0);
    }
}

TEST_F(QuenlithProgram, WithoutAScriptOrADisplayItSaysWhichSettingsItNeeds)
{
    auto run = run_program({QUENLITH_PATH}, {.environment = {{"SIMHOST_DIR", machine_.Root().string()},
                                                             {"SIMHOST_OPERATOR", ""},
                                                             {"DISPLAY", ""}}});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.err.find("SIMHOST_OPERATOR"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("DISPLAY"), std::string::npos) << run.err;
}

}  // namespace
