// The welcome page and the file page: the proposed paths, the settings kept for the next
// run, the check of the export file and the browse dialogs.
#include "simhost/forms_files.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

using FilePage = WizardTest;

TEST_F(FilePage, FirstRunProposesTheImportFileAndKeepsNextDisabled)
{
    // Back is off on the welcome page because there is no earlier page to return to.
    EXPECT_FALSE(frmmain().cmdback.Enabled());
    op::click("frmmain.cmdnext");
    EXPECT_FALSE(frmmain().Visible());
    EXPECT_TRUE(frm2().txtinputfile.HasFocus());
    // Next on the file page changes state only some time after typing, so the test waits before it
    // reads the settled state.
    op::wait(100);
    EXPECT_EQ(frm2().txtinputfile.Text(), "");
    // With nothing stored, the import box proposes C:\dorvan.csv and the export box starts empty.
    EXPECT_EQ(frm2().txtoutputfile.Text(), "C:\\dorvan.csv");
    EXPECT_FALSE(frm2().cmdNext.Enabled());

    // An empty stored path proposes the same file.
    SaveSetting("DORVAN", "Options", "OutputFile", "");
    // Stopping and starting again makes the pages read the stored settings anew, so an empty
    // stored path is tested the same way as a first run.
    StopWizard();
    StartWizard();
    EXPECT_EQ(frm2().txtoutputfile.Text(), "C:\\dorvan.csv");
}

// Next stores both paths exactly as typed, without trimming the leading blank of " D:\import
// file", and the next start shows them unchanged.
TEST_F(FilePage, NextSavesBothPathsAsTypedForTheNextRun)
{
    // The export file must exist, or the file check refuses it.
    WriteMachineFile("C:\\exports\\dir.csv", "x");
    ReachAddressPage("C:\\exports\\dir.csv", " D:\\import file");
    EXPECT_TRUE(frm3().Visible());
    // The address page opens with its first address option selected.
    EXPECT_TRUE(frm3().Option1[0].Value());

    StopWizard();
    StartWizard();
    EXPECT_EQ(frm2().txtinputfile.Text(), "C:\\exports\\dir.csv");
    EXPECT_EQ(frm2().txtoutputfile.Text(), " D:\\import file");
}

// Cancel ends the program, and the export box is empty after a restart, which shows the typed path
// was never stored.
TEST_F(FilePage, CancelEndsWithoutSaving)
{
    WriteMachineFile("C:\\dir.csv", "x");
    op::click("frmmain.cmdnext");
    op::type("frm2.txtinputfile", "C:\\dir.csv");
    op::click("frm2.cmdcancel");
    EXPECT_TRUE(op::ended());

    StopWizard();
    StartWizard();
    EXPECT_EQ(frm2().txtinputfile.Text(), "");
}

// Closing the page window the way its title bar does ends the program, just as Cancel does.
TEST_F(FilePage, ClosingAPageByItsTitleBarEndsTheProgramAsCancelDoes)
{
    op::click("frmmain.cmdnext");
    op::close("frm2");
    EXPECT_TRUE(op::ended());
}

TEST_F(FilePage, AMissingExportFileIsRefusedAndSelectedForRetyping)
{
    op::click("frmmain.cmdnext");
    op::type("frm2.txtinputfile", " ");
    op::focus("frm2.txtoutputfile");
    EXPECT_FALSE(frm2().cmdNext.Enabled());  // the box names no file
    // The wait lets Next be re-evaluated; a single blank already counts as text.
    op::wait(50);
    ASSERT_TRUE(frm2().cmdNext.Enabled());  // but a blank counts as filled
    op::click("frm2.cmdNext");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"     Invalid file name."});
    EXPECT_EQ(simhost::message_boxes::shown().at(0).caption, "Microsoft Exchange Dorvan Utility");
    EXPECT_TRUE(frm2().Visible());
    EXPECT_TRUE(frm2().txtinputfile.HasFocus());
    // Selecting from 0 over the one blank means the next keystroke replaces it.
    EXPECT_EQ(frm2().txtinputfile.SelStart(), 0);
    EXPECT_EQ(frm2().txtinputfile.SelLength(), 1);
}

// Every spelling that reaches the export file is refused as the import path: other letter case,
// forward slashes, dot and dot-dot segments, and the host's own path form.
TEST_F(FilePage, AnImportFileThatIsTheExportFileIsRefused)
{
    WriteMachineFile("C:\\Exports\\dir.csv", "the export");
    // exportNative is the same file under the host file system's path, as Native gives it.
    const std::string exportNative = Native("C:\\Exports\\dir.csv").string();
    const std::string cases[] = {
        "C:\\Exports\\dir.csv",
        "c:\\EXPORTS\\Dir.CSV",
        "C:/Exports/dir.csv",
        "C:\\Exports\\..\\Exports\\.\\dir.csv",
        exportNative,
    };
    op::click("frmmain.cmdnext");
    op::type("frm2.txtinputfile", "C:\\Exports\\dir.csv");
    for (const std::string& importPath : cases) {
        // Clearing the boxes each round means only this round's message is compared.
        simhost::message_boxes::clear();
        op::type("frm2.txtoutputfile", importPath);
        op::wait(50);
        op::click("frm2.cmdNext");
        // The message quotes the import path as typed but the export path as it stands in its box.
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The import file " + importPath +
                                                       " and the export file C:\\Exports\\dir.csv are the same file. "
                                                       "Choose another import file, so that the export file is not "
                                                       "overwritten."});
        EXPECT_TRUE(frm2().Visible());
        EXPECT_TRUE(frm2().txtoutputfile.HasFocus());
        // The whole typed import path is selected, ready to be typed over.
        EXPECT_EQ(frm2().txtoutputfile.SelLength(), static_cast<LONG>(importPath.size()));
    }
    // No refused attempt stores a path or touches the export file's text.
    EXPECT_EQ(GetSetting("DORVAN", "Options", "InputFile"), "");
    EXPECT_EQ(ReadMachineFile("C:\\Exports\\dir.csv"), "the export");

    // A name that only extends the export name with .txt is a different file and passes to the
    // address page.
    op::type("frm2.txtoutputfile", "C:\\Exports\\dir.csv.txt");
    op::click("frm2.cmdNext");
    EXPECT_TRUE(frm3().Visible());
}

// The import browse dialog keeps the chosen name only when it ends in upper-case .CSV; mixed-case
// .Csv or any other ending gets .csv appended, as the table shows.
TEST_F(FilePage, ImportFileDialogAddsTheExtensionUnlessItIsCsvInOneCase)
{
    op::click("frmmain.cmdnext");
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\out", "C:\\out.csv"},
        {"C:\\OUT.CSV", "C:\\OUT.CSV"},
        {"C:\\out.Csv", "C:\\out.Csv.csv"},
        {"C:\\out.txt", "C:\\out.txt.csv"},
    };
    for (const auto& [chosen, shown] : cases) {
        // The scripted answer is what the next dialog returns.
        op::answer_file_dialog(chosen);
        op::click("frm2.Command1");
        EXPECT_EQ(frm2().txtoutputfile.Text(), shown);
    }
}

TEST_F(FilePage, BrowsingForAMissingExportFileEmptiesTheBoxAndMovesTheCaret)
{
    op::click("frmmain.cmdnext");
    op::type("frm2.txtinputfile", "C:\\gone.csv");
    // nullopt scripts a cancelled dialog.
    op::answer_file_dialog(std::nullopt);
    op::click("frm2.cmdbrowse");
    EXPECT_EQ(frm2().txtinputfile.Text(), "");
    EXPECT_TRUE(frm2().txtoutputfile.HasFocus());
    op::wait(50);
    // With the export box emptied, Next stays off even after the wait.
    EXPECT_FALSE(frm2().cmdNext.Enabled());

    WriteMachineFile("C:\\exports\\dir.csv", "x");
    op::answer_file_dialog("C:\\exports\\dir.csv");
    op::click("frm2.cmdbrowse");
    EXPECT_EQ(frm2().txtinputfile.Text(), "C:\\exports\\dir.csv");
    op::click("frm2.cmdbrowse");  // cancelled: the earlier choice comes back, from its folder
    // InitDir is the folder of the earlier choice, with its trailing backslash.
    EXPECT_EQ(frm2().dlgcommon.InitDir, "C:\\exports\\");
    EXPECT_EQ(frm2().txtinputfile.Text(), "C:\\exports\\dir.csv");
}

}  // namespace
}  // namespace wizard_testing
