// The what-next page: its three choices, Done, and the way on to the IMPORT.EXE pages.
#include "simhost/forms_files.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

using WhatNextPage = WizardTest;

TEST_F(WhatNextPage, TheChoicesSetNextAndTheCancelCaption)
{
    // Reaching the page leaves Option1[0] chosen, which disables Next and shows Cancel as "&Done".
    ReachWhatNextPage();
    EXPECT_TRUE(frm4a().Option1[0].Value());
    EXPECT_FALSE(frm4a().cmdNext.Enabled());
    EXPECT_EQ(frm4a().cmdCancel.Caption(), "&Done");
    // Either label picks a choice that enables Next and restores "Cancel"; the last one clicked
    // leaves Option1[2] chosen.
    for (const char* label : {"frm4a.Label4", "frm4a.Label3"}) {
        op::click(label);
        EXPECT_TRUE(frm4a().cmdNext.Enabled());
        EXPECT_EQ(frm4a().cmdCancel.Caption(), "Cancel");
    }
    EXPECT_TRUE(frm4a().Option1[2].Value());
    // Label2 goes back to the first choice, so Next is disabled and Done returns.
    op::click("frm4a.Label2");
    EXPECT_FALSE(frm4a().cmdNext.Enabled());
    EXPECT_EQ(frm4a().cmdCancel.Caption(), "&Done");
}

TEST_F(WhatNextPage, DoneWritesTheFileReportsSuccessAndEnds)
{
    ReachWhatNextPage();
    // With the first choice still chosen, the Done button both writes the import file and ends the
    // program.
    op::click("frm4a.cmdCancel");
    EXPECT_TRUE(op::ended());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"      Process Completed Successfully!"});
    EXPECT_EQ(simhost::message_boxes::shown().at(0).type, MB_OK);
    // With the default address type 2 (SMTP), only the SMTP part of the export's address field
    // follows the tab.
    EXPECT_EQ(ReadMachineFile("C:\\out.csv"), "A Ann Archer\tSMTP:ann@example.com\r\n");
}

TEST_F(WhatNextPage, CancelWithAnotherChoiceEndsWithoutWriting)
{
    ReachWhatNextPage();
    op::click("frm4a.Option1(1)");
    op::click("frm4a.cmdCancel");
    EXPECT_TRUE(op::ended());
    EXPECT_FALSE(std::filesystem::exists(Native("C:\\out.csv")));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(WhatNextPage, DoneThatCannotWriteTheFileSaysSoAndStays)
{
    // The folder does not exist, so writing the import file fails and the wizard must not end.
    ReachWhatNextPage(2, "C:\\no such folder\\out.csv");
    op::click("frm4a.cmdCancel");
    EXPECT_FALSE(op::ended());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("C:\\no such folder\\out.csv could not be created or written"), std::string::npos);
    EXPECT_TRUE(frm4a().Visible());
    EXPECT_EQ(FreeFile(), 2);  // the import file closed, the export file kept for the retry
}

TEST_F(WhatNextPage, ImportingAutomaticallyPresetsTheDriveOnce)
{
    ReachWhatNextPage();
    op::click("frm4a.Option1(2)");
    op::click("frm4a.cmdNext");
    EXPECT_TRUE(frm5().Visible());
    EXPECT_FALSE(frm4a().Visible());
    EXPECT_FALSE(frm5().cmdNext.Enabled());
    EXPECT_EQ(frm5().Combo1.Text(), "M");

    // Going back and forward again keeps Q, so the drive is preset only on the first visit.
    op::choose("frm5.Combo1", "Q");
    op::click("frm5.cmdBack");
    op::click("frm4a.cmdNext");
    EXPECT_EQ(frm5().Combo1.Text(), "Q");
}

}  // namespace
}  // namespace wizard_testing
