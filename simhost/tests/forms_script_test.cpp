// The operator script of a real forms program: each action and the screen after it are
// printed, and the exit code tells an ended program from one left waiting or a failed
// action.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "forms/operator_answers.h"
#include "forms_fixture.h"

namespace {

using namespace simhost::forms;
using forms_test::FormsTest;
using forms_test::TwoPageProgram;

// Joins the printed operator lines back into one text, each line ended by a newline, so one find
// can check several lines that follow each other.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

TEST_F(FormsTest, AScriptRunsTheProgramToItsEnd)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    // The script mixes a comment line, a line ended by CRLF and a blank line with the actions. The
    // CRLF line must still count as a wait of 50, because the click after it needs the tick that
    // enables cmdNext.
    std::istringstream script(
        "# the happy path\n"
        "type frmName.txtName Ann Archer\n"
        "wait 50\r\n"
        "click frmName.cmdNext\n"
        "\n"
        "answer ok\n"
        "click frmDone.cmdFinish\n"
        "click frmName.cmdNext\n");  // never reached: the program has ended

    // Exit code 0 means the program ended. The last click, after the end, is not run and does not
    // turn the result into a failure.
    EXPECT_EQ(run_script(script), 0);
    std::string printed = joined(operator_lines());
    // Each echoed action is followed by the screen it leaves: the title line with the form name in
    // parentheses, then the text box with its content in brackets.
    EXPECT_NE(printed.find("> type frmName.txtName Ann Archer\n"
                           "--- Your Name (frmName) ---\n"
                           "> txtName: [Ann Archer]\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("> click frmName.cmdNext\n"
                           "--- Done (frmDone) ---\n"
                           "  Hello, Ann Archer!\n"),
              std::string::npos)
        << printed;
    // The earlier "answer ok" line is used when the box opens after Finish, and the box's line
    // names the button chosen before the end is reported.
    EXPECT_NE(printed.find("[message box] \"Two Pages\": All done. -> OK\n(the program has ended)\n"), std::string::npos)
        << printed;
    // Comment lines of the script are never echoed.
    EXPECT_EQ(printed.find("the happy path"), std::string::npos);
}

TEST_F(FormsTest, TextTypedIntoAPasswordBoxIsNeverPrinted)
{
    TwoPageProgram program;
    // With a password char set, the echo shows one mask character per typed character. "s3cret
    // word" is 6 + 1 + 4 = 11 characters, so 11 asterisks are shown, while the box still holds the
    // real text.
    program.name.txtName.SetPasswordChar('*');
    start(program.forms(), program.name);
    std::istringstream script("type frmName.txtName s3cret word\n");

    run_script(script);
    std::string printed = joined(operator_lines());
    EXPECT_EQ(printed.find("s3cret"), std::string::npos) << printed;
    EXPECT_NE(printed.find("> type frmName.txtName ***********\n"), std::string::npos) << printed;
    EXPECT_EQ(program.name.txtName.Text(), "s3cret word");
}

TEST_F(FormsTest, AScriptThatRunsOutOrFailsSaysSo)
{
    struct Case {
        std::string script;
        int exitCode;
        std::string error;
    };
    // Exit codes: 2 when the script runs out while the program still waits. 3 for an action that
    // fails or cannot be read, with its operator line number on standard error. 0 when the action
    // itself ends the program. An empty expected error matches any output.
    const Case cases[] = {
        {"type frmName.txtName Ann\n", 2, "the actions ran out"},
        {"wait 50\nclick frmName.cmdNext\n", 3, "operator line 2: frmName.cmdNext cannot be used: it is disabled"},
        {"click frmName.cmdCancel\n", 0, ""},
        {"wait soon\n", 3, "operator line 1: \"soon\" is not a wait"},
        {"answer maybe\n", 3, "operator line 1: \"maybe\" is not a message box button"},
        {"shout frmName\n", 3, "operator line 1: \"shout\" is not an action"},
        {"close frmName\n", 0, ""},
    };
    for (const auto& c : cases) {
        TwoPageProgram program;
        start(program.forms(), program.name);
        std::istringstream script(c.script);
        ::testing::internal::CaptureStderr();
        int exitCode = run_script(script);
        std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitCode, c.exitCode) << c.script;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.script << error;
        // Each case starts its own program, so the previous one is forgotten before the next
        // start.
        forget();
    }
}

TEST_F(FormsTest, RunFormsReadsTheOperatorFileAndPrintsOnStandardOutput)
{
    auto scriptPath = machine_.directory() / "operator.txt";
    // The operator file can carry answers for later dialogs: a file line for the file dialog, and
    // a mail line whose names are split at the semicolon.
    std::ofstream(scriptPath) << "file C:\\chosen.csv\nmail Ann Archer; Bob Baker\nclick frmName.cmdCancel\n";
    // RunForms finds the operator file through SIMHOST_OPERATOR. The variable is unset and echoing
    // turned off right after the run, so later tests do not inherit them.
    setenv("SIMHOST_OPERATOR", scriptPath.c_str(), 1);
    TwoPageProgram program;
    ::testing::internal::CaptureStdout();
    int exitCode = RunForms(program.forms(), program.name);
    std::string printed = ::testing::internal::GetCapturedStdout();
    unsetenv("SIMHOST_OPERATOR");
    echo_to_standard_output(false);

    EXPECT_EQ(exitCode, 0);
    // rfind at position 0 checks that the output begins with the first screen, before any action
    // is echoed.
    EXPECT_EQ(printed.rfind("--- Your Name (frmName) ---\n", 0), 0u) << printed;  // the first screen
    EXPECT_NE(printed.find("> click frmName.cmdCancel\n(the program has ended)\n"), std::string::npos) << printed;
    // Answers the program never used stay queued and can be taken afterwards.
    EXPECT_EQ(take_file_dialog_answer(), std::optional<std::string>("C:\\chosen.csv"));
    EXPECT_EQ(take_mail_dialog_answer(), std::optional(std::vector<std::string>{"Ann Archer", "Bob Baker"}));
}

TEST_F(FormsTest, TheFileDialogTakesTheOperatorsAnswerOrKeepsItsName)
{
    Form form("frmDialog", 4800, 3600);
    CommonDialog dialog(form, "dlgcommon");
    dialog.DialogTitle = "Select Input File";
    dialog.Filter = "Text Files (*.csv)|*.csv";
    dialog.InitDir = "C:\\exports";
    // Answers are used in order: first a file name, then nullopt, which acts as a cancel.
    answer_file_dialog("C:\\exports\\dir.csv");
    answer_file_dialog(std::nullopt);

    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "C:\\exports\\dir.csv");
    dialog.ShowOpen();  // cancelled: the earlier name stays
    dialog.ShowOpen();  // no answer left: cancelled too
    EXPECT_EQ(dialog.FileName, "C:\\exports\\dir.csv");
    // Each dialog prints one operator line with its title, filter, directory and answer. The last
    // nine characters of the final line are "-> cancel".
    EXPECT_EQ(operator_lines().front(),
              "[file dialog] \"Select Input File\" filter \"Text Files (*.csv)|*.csv\" in \"C:\\exports\" -> "
              "C:\\exports\\dir.csv");
    EXPECT_EQ(operator_lines().back().substr(operator_lines().back().size() - 9), "-> cancel");
}

}  // namespace
