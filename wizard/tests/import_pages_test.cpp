// The IMPORT.EXE pages: the command line Finish builds, the option descriptions, the
// path check, and what Finish does before and after IMPORT.EXE.
#include "simhost/forms_files.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

// The fixture drives the pages to the IMPORT.EXE page or on to the administrator page, and writes
// small programs that Finish can start.
class ImportPages : public WizardTest {
protected:
    // Through the pages to the IMPORT.EXE location page, with one name chosen and PCM
    // addresses.
    void ReachImportPage(const std::string& importPath = "C:\\out.csv")
    {
        ReachWhatNextPage(0, importPath);
        // Option1(2) on the what-next page is the choice whose Next leads to the IMPORT.EXE page.
        op::click("frm4a.Option1(2)");
        op::click("frm4a.cmdNext");
    }
    // On to the administrator page, with the program's path and the account typed.
    void ReachFinish(const std::string& program, const std::string& account,
                     const std::string& importPath = "C:\\out.csv")
    {
        ReachImportPage(importPath);
        op::type("frm5.txtimportfile", program);
        // The wait lets Next turn on after the path is typed.
        op::wait(50);
        op::click("frm5.cmdNext");
        // The options page is passed with every box left as it was.
        op::click("Frm5a.cmdNext");
        op::type("frm6.txtadminname", account);
        op::wait(50);
        // Clearing the boxes here leaves only the messages Finish shows to be compared.
        simhost::message_boxes::clear();
    }
    // A program that ends at once with the exit code.
    void WriteProgram(const std::string& path, int exitCode)
    {
        // The program is a shell script, so the host runs it through its #! line and it exits with
        // the given code.
        WriteMachineFile(path, "#!/bin/sh\nexit " + std::to_string(exitCode) + "\n");
        // Without the owner execute bit the file could not be started; add keeps the other
        // permission bits.
        std::filesystem::permissions(Native(path), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    }
};

// ImportCommandLine is fed straight from the page controls and g_exportRun, so each case sets
// every input and compares the whole line.
TEST_F(ImportPages, TheCommandLineFollowsTheChoicesOfThePages)
{
    struct Case {
        std::string program, drive, account, password;
        int addressType;
        int checks[4];
        std::string expected;
    };
    // Every line ends with -f and g_exportRun.OutputPath, followed only by the option flags.
    const std::string tail = " -fC:\\out.csv";
    // As traced in the table: drive M adds nothing, Q adds -dQ, and no selection adds a bare -d;
    // PCM adds no -g, X400 adds -gx400, SMTP adds -gsmtp; -p is always present, even with an empty
    // password; the four boxes add -a -c -v -l, in that order, after the path.
    const Case cases[] = {
        {"C:\\MAILEXE\\IMPORT.EXE", "M", "admin", "secret", 0, {0, 0, 0, 0},
         "C:\\MAILEXE\\IMPORT.EXE admin -psecret" + tail},
        {"C:\\MAILEXE\\IMPORT.EXE", "Q", "admin", "secret", 1, {0, 0, 0, 0},
         "C:\\MAILEXE\\IMPORT.EXE -dQ admin -psecret -gx400" + tail},
        {"I", "", "admin", "", 2, {0, 0, 0, 0}, "I -d admin -p -gsmtp" + tail},
        {"I", "M", "a", "", 0, {0, 0, 0, 0}, "I a -p" + tail},
        {"I", "M", "a", "p", 0, {1, 1, 1, 0}, "I a -pp" + tail + " -a -c -v"},
        {"I", "M", "a", "p", 0, {1, 1, 0, 0}, "I a -pp" + tail + " -a -c"},
        {"I", "M", "a", "p", 0, {1, 0, 0, 0}, "I a -pp" + tail + " -a"},
        {"I", "M", "a", "p", 0, {0, 1, 0, 0}, "I a -pp" + tail + " -c"},
        {"I", "M", "a", "p", 0, {0, 1, 1, 0}, "I a -pp" + tail + " -c -v"},
        {"I", "M", "a", "p", 0, {0, 0, 1, 0}, "I a -pp" + tail + " -v"},
        {"I", "M", "a", "p", 0, {1, 0, 1, 0}, "I a -pp" + tail + " -a -v"},
        {"I", "M", "a", "p", 0, {0, 0, 0, 1}, "I a -pp" + tail + " -l"},
        {"I", "M", "a", "p", 0, {1, 1, 1, 1}, "I a -pp" + tail + " -a -c -v -l"},
        // Values with blanks or quotes arrive as one word each, unchanged.
        {"C:\\Program Files\\IMPORT.EXE", "M", "   ", "a b\"c\\", 0, {0, 0, 0, 0},
         "\"C:\\Program Files\\IMPORT.EXE\" \"   \" -p\"a b\\\"c\\\\\"" + tail},
        {"I", "M", "Mail Admin -v", "x", 2, {0, 0, 0, 0}, "I \"Mail Admin -v\" -px -gsmtp" + tail},
    };
    // OutputPath is set directly because the method reads it there and no run through the pages is
    // needed.
    g_exportRun.OutputPath = "C:\\out.csv";
    CheckBox* checks[] = {&frm5a().Check1, &frm5a().Check2, &frm5a().Check3, &frm5a().Check4};
    for (const Case& c : cases) {
        frm5().txtimportfile.SetText(c.program);
        // ListIndex -1 leaves the drive list with no selection, which the first SMTP case shows as
        // a bare "-d".
        if (c.drive.empty()) frm5().Combo1.SetListIndex(-1);
        else frm5().Combo1.SetText(c.drive);
        frm6().txtadminname.SetText(c.account);
        frm6().txtpassword.SetText(c.password);
        frm3().Option1[c.addressType].SetValue(TRUE);
        // All four boxes are set every round, so no checked box carries over from the previous
        // case.
        for (int i = 0; i < 4; ++i) checks[i]->SetValue(c.checks[i]);
        EXPECT_EQ(frm6().ImportCommandLine(), c.expected);
    }

    // The inputs stay those of the last case; only the path changes, and a path containing a blank
    // is quoted after -f.
    g_exportRun.OutputPath = "C:\\my files\\out.csv";
    EXPECT_EQ(frm6().ImportCommandLine(), "I \"Mail Admin -v\" -px -gsmtp -f\"C:\\my files\\out.csv\"");
}

// Clicking a description label on the options page flips the box it describes: Label4 flips Check3
// and Label5 flips Check4.
TEST_F(ImportPages, ADescriptionTogglesItsBox)
{
    frm5a().Show();
    op::click("Frm5a.Label4");
    EXPECT_EQ(frm5a().Check3.Value(), vbChecked);
    op::click("Frm5a.Label4");
    EXPECT_EQ(frm5a().Check3.Value(), vbUnchecked);
    op::click("Frm5a.Label5");
    EXPECT_EQ(frm5a().Check4.Value(), vbChecked);
}

// An absent program is refused on its page. A file that exists but cannot run passes that page,
// and Finish writes the import file and reports the failed start. Yes then returns to the file
// page with the lists, counts, account and password cleared and the program path kept.
TEST_F(ImportPages, FinishRunsTheProgramAndYesStartsAnotherFile)
{
    ReachImportPage();

    op::type("frm5.txtimportfile", "C:\\MAILEXE\\NOPE.EXE");
    op::wait(50);
    op::click("frm5.cmdNext");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"     Invalid file name."});
    // 19 is the length of C:\MAILEXE\NOPE.EXE, so the whole path is selected.
    EXPECT_EQ(frm5().txtimportfile.SelLength(), 19);
    WriteMachineFile("C:\\MAILEXE\\NOPE.EXE", "not a program");  // it exists, but cannot start
    op::click("frm5.cmdNext");
    op::click("Frm5a.cmdNext");
    // Next on the administrator page stays off until the account box has text.
    EXPECT_FALSE(frm6().cmdNext.Enabled());
    op::type("frm6.txtadminname", " ");
    op::type("frm6.txtpassword", "secret");
    // The password box renders without the typed text.
    EXPECT_EQ(frm6().txtpassword.Render().find("secret"), std::string::npos);
    op::wait(50);
    ASSERT_TRUE(frm6().cmdNext.Enabled());

    simhost::message_boxes::clear();
    // Answers are used in order: OK to the failure report, then Yes to the question.
    simhost::message_boxes::script_answers({IDOK, IDYES});
    op::click("frm6.cmdNext");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The program C:\\MAILEXE\\NOPE.EXE could not be started. Access is "
                                                    "denied. (error 5) Nothing was imported.",
                                                    "Do you want to export another file ?"}));
    // The import file was written before the start was tried.
    EXPECT_EQ(ReadMachineFile("C:\\out.csv"), "A Ann Archer\tPCM:ORG/SITE/ANNA\r\n");
    EXPECT_TRUE(frm2().Visible());
    EXPECT_EQ(frm4().ListView2.Count(), 0);
    EXPECT_EQ(g_exportRun.DisplayNameCount, 0);
    EXPECT_EQ(frm6().txtadminname.Text(), "");
    EXPECT_EQ(frm6().txtpassword.Text(), "");
    EXPECT_EQ(frm5().txtimportfile.Text(), "C:\\MAILEXE\\NOPE.EXE");

    // The second run reuses the kept program path, so only the account has to be retyped.
    op::click("frm2.cmdNext");
    op::click("frm3.cmdnext");
    op::wait(50);
    Choose({"a1"});
    op::wait(50);
    op::click("frm4.cmdnext");
    op::click("frm4a.Option1(2)");
    op::click("frm4a.cmdNext");
    op::wait(50);
    op::click("frm5.cmdNext");
    op::click("Frm5a.cmdNext");
    op::wait(50);
    // The account was cleared by Yes, so Next is off again.
    EXPECT_FALSE(frm6().cmdNext.Enabled());

    op::type("frm6.txtadminname", "admin");
    op::wait(50);
    // No to the question ends the program.
    simhost::message_boxes::script_answers({IDOK, IDNO});
    op::click("frm6.cmdNext");
    EXPECT_TRUE(op::ended());
}

// A nonzero exit code is reported with its number, and a program that cannot be found with the
// system error. An exit code of 0 shows only the question, and every case then ends.
TEST_F(ImportPages, AProgramThatFailsIsReportedBeforeTheQuestion)
{
    struct Case {
        std::string program;
        int exitCode;  // -1: the program is gone when Finish starts it
        std::vector<std::string> boxes;
    };
    const std::string question = "Do you want to export another file ?";
    const Case cases[] = {
        {"C:\\MAILEXE\\IMPORT3.EXE", 3,
         {"The program C:\\MAILEXE\\IMPORT3.EXE ended with exit code 3: the names may not all have been imported.",
          question}},
        {"C:\\MAILEXE\\GONE.EXE", -1,
         {"The program C:\\MAILEXE\\GONE.EXE could not be started. The system cannot find the file specified. "
          "(error 2) Nothing was imported.",
          question}},
        {"C:\\MAILEXE\\IMPORT0.EXE", 0, {question}},
    };
    for (const Case& c : cases) {
        // The -1 case still writes a program, with code 0, so the page accepts its path; the file
        // is removed only after the pages are passed.
        WriteProgram(c.program, std::max(c.exitCode, 0));
        ReachFinish(c.program, "admin");
        if (c.exitCode < 0) std::filesystem::remove(Native(c.program));
        // One OK for each report box, then No to the closing question.
        std::vector<int> answers(c.boxes.size() - 1, IDOK);
        answers.push_back(IDNO);
        simhost::message_boxes::script_answers(answers);
        op::click("frm6.cmdNext");
        EXPECT_EQ(BoxTexts(), c.boxes) << c.program;
        EXPECT_TRUE(op::ended());
        // Restarting gives each case fresh pages.
        StopWizard();
        StartWizard();
    }
}

// An account whose first non-blank character is "-" is refused on its own page, even after leading
// blanks or a tab. The refusal comes before the import file is written.
TEST_F(ImportPages, AnAccountThatWouldBeAnOptionIsRefusedOnItsPage)
{
    WriteProgram("C:\\MAILEXE\\IMPORT.EXE", 0);
    const std::string refusal = "The administrator account cannot begin with \"-\": IMPORT.EXE would take it for one "
                                "of its options. Enter the account without the \"-\".";
    ReachFinish("C:\\MAILEXE\\IMPORT.EXE", "admin");
    for (const std::string account : {"-c", "-", "  -v admin", "\t-fC:\\other.txt"}) {
        simhost::message_boxes::clear();
        op::type("frm6.txtadminname", account);
        op::click("frm6.cmdNext");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{refusal}) << account;
        EXPECT_TRUE(frm6().Visible());
        EXPECT_TRUE(frm6().txtadminname.HasFocus());
        // The whole account is selected, so it can be retyped at once.
        EXPECT_EQ(frm6().txtadminname.SelLength(), static_cast<LONG>(account.size()));
    }
    EXPECT_FALSE(std::filesystem::exists(Native("C:\\out.csv")));

    // A "-" inside the account, or in the password that follows "-p", adds no option.
    simhost::message_boxes::clear();
    op::type("frm6.txtadminname", "mail-admin");
    op::type("frm6.txtpassword", "-c");
    // Only the question appears, so this account and password pass; No ends the program.
    simhost::message_boxes::script_answers({IDNO});
    op::click("frm6.cmdNext");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Do you want to export another file ?"});
}

// The current directory is never searched for a program, so the page keeps the full path
// of the file it found there, and Finish starts that file.
TEST_F(ImportPages, APathRelativeToTheCurrentDirectoryIsKeptInFull)
{
    WriteProgram("C:\\MAILEXE\\IMPORT.EXE", 0);
    const auto before = std::filesystem::current_path();
    // The program's folder is made current, so the bare name IMPORT.EXE is found there.
    std::filesystem::current_path(Native("C:\\MAILEXE"));
    ReachFinish("IMPORT.EXE", "admin");
    // The page replaced the typed name with the full path it found.
    EXPECT_EQ(frm5().txtimportfile.Text(), "C:\\MAILEXE\\IMPORT.EXE");
    simhost::message_boxes::script_answers({IDNO});
    op::click("frm6.cmdNext");
    // The earlier directory is restored right after Finish, before the checks, so later tests run
    // from it.
    std::filesystem::current_path(before);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Do you want to export another file ?"});
    EXPECT_TRUE(op::ended());
}

// When the import file cannot be created, Finish shows one error, stays on the page and does not
// end the program.
TEST_F(ImportPages, FinishThatCannotWriteTheFileStartsNothing)
{
    WriteMachineFile("C:\\MAILEXE\\IMPORT.EXE", "x");
    ReachFinish("C:\\MAILEXE\\IMPORT.EXE", "admin", "C:\\no such folder\\out.csv");
    op::click("frm6.cmdNext");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("could not be created or written"), std::string::npos);
    EXPECT_TRUE(frm6().Visible());
    EXPECT_FALSE(op::ended());
}

}  // namespace
}  // namespace wizard_testing
