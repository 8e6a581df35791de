// The quenlith program itself, on a machine made with the simhost tool, driven by an
// operator script as a person at the screen would drive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quenlith_machine.h"
#include "tool_runner.h"

namespace {

using simhost::testing::run_program;
using simhost::testing::run_tool;

class QuenlithProgram : public ::testing::Test {
protected:
    // Runs quenlith with the script's actions; what it printed is kept for the test.
    simhost::testing::ToolResult RunWizard(const std::string& script)
    {
        auto scriptFile = machine_.Root() / "operator.txt";
        std::ofstream(scriptFile) << script;
        return run_program({QUENLITH_PATH}, {.environment = {{"SIMHOST_DIR", machine_.Root().string()},
                                                             {"SIMHOST_OPERATOR", scriptFile.string()}}});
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

// On to the what-next page with the example export; Alice Archer is chosen first, then
// Bob Baker and Help Desk together.
const std::string kToWhatNextPage = ToNamePage("C:\\exports\\directory-export.csv") + R"(select frm4.ListView1 a1
click frm4.cmdaddmailbox(0)
select frm4.ListView1 a4 a2
click frm4.cmdaddmailbox(0)
wait 100
click frm4.cmdnext
)";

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
