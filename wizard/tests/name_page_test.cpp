// The name page: moving names between the lists, the view choice, the enabling timer,
// and the way on to the what-next page.
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

// Each row is a mailbox named "Name n" with alias "aliasn". The tests refer to its item by the key
// "an".
class NamePage : public WizardTest {
protected:
    NamePage()
    {
        std::vector<std::vector<std::string>> rows{kHeader};
        for (int n = 1; n <= 7; ++n)
            rows.push_back({"Mailbox", "Name " + std::to_string(n), "alias" + std::to_string(n), "SMTP:x"});
        ReachNamePage(Csv(rows), 2, "C:\\my out");
    }
};

TEST_F(NamePage, AddMovesTheSelectedNamesInListOrder)
{
    op::click("frm4.cmdaddmailbox(0)");  // nothing selected: nothing moves
    EXPECT_EQ(frm4().ListView2.Count(), 0);

    // The selection is given as a5 then a2, but the items move in their list order.
    op::select("frm4.ListView1", {"a5", "a2"});
    op::click("frm4.cmdaddmailbox(0)");
    EXPECT_EQ(ItemKeys(frm4().ListView2), (std::vector<std::string>{"a2", "a5"}));
    EXPECT_EQ(ItemKeys(frm4().ListView1), (std::vector<std::string>{"a1", "a3", "a4", "a6", "a7"}));
    EXPECT_EQ(frm4().ListView2.Item(1).SmallIcon, 3);

    op::select("frm4.ListView2", {"a2"});
    // A double-click on the chosen list sends the item back to the end of the first list, not to
    // its old place.
    op::double_click("frm4.ListView2");
    EXPECT_EQ(ItemKeys(frm4().ListView1), (std::vector<std::string>{"a1", "a3", "a4", "a6", "a7", "a2"}));
}

// The buttons change only when the timer runs, so each check after a click waits 50 ms.
TEST_F(NamePage, TheTimerFollowsTheListsAndAddAllAppends)
{
    EXPECT_FALSE(frm4().cmdnext.Enabled());
    Choose({"a3"});
    op::wait(50);
    EXPECT_TRUE(frm4().cmdnext.Enabled());
    EXPECT_TRUE(frm4().cmdaddmailbox[1].Enabled());

    // Add all appends what is left, in list order, after the name already chosen.
    op::click("frm4.cmdall(0)");
    EXPECT_EQ(frm4().ListView1.Count(), 0);
    EXPECT_EQ(ItemKeys(frm4().ListView2), (std::vector<std::string>{"a3", "a1", "a2", "a4", "a5", "a6", "a7"}));
    op::wait(50);
    EXPECT_FALSE(frm4().cmdaddmailbox[0].Enabled());
    // With the first list empty, the single add is disabled, but add all stays enabled.
    EXPECT_TRUE(frm4().cmdall[0]->Enabled());

    // Removing all names disables Next and the single remove again.
    op::click("frm4.cmdall(1)");
    op::wait(50);
    EXPECT_FALSE(frm4().cmdnext.Enabled());
    EXPECT_FALSE(frm4().cmdaddmailbox[1].Enabled());
    EXPECT_TRUE(frm4().cmdaddmailbox[0].Enabled());
}

TEST_F(NamePage, TheViewChoiceShowsAliasesOrDisplayNamesInBothLists)
{
    Choose({"a7"});
    // Option1(0) shows aliases and Option1(1) shows display names, in both lists.
    op::click("frm4.Option1(0)");
    EXPECT_EQ(ItemTexts(frm4().ListView2), std::vector<std::string>{"alias7"});
    EXPECT_EQ(frm4().ListView1.Item(1).Text, "alias1");
    Choose({"a1"});  // moved while aliases show: keeps its alias
    EXPECT_EQ(ItemTexts(frm4().ListView2), (std::vector<std::string>{"alias7", "alias1"}));
    // Switching back relabels every item, including the ones moved while aliases showed.
    op::click("frm4.Option1(1)");
    EXPECT_EQ(ItemTexts(frm4().ListView2), (std::vector<std::string>{"Name 7", "Name 1"}));
}

TEST_F(NamePage, TheTabOrderTakesTheSecondElementOfEachPairFirst)
{
    std::vector<std::string> order;
    for (const Control* control : frm4().Controls())
        order.push_back(control->Name() + (control->Index() < 0 ? "" : "(" + std::to_string(control->Index()) + ")"));
    // cmdall and Option1 list index 1 before 0, while cmdaddmailbox keeps 0 before 1.
    EXPECT_EQ(order, (std::vector<std::string>{"cmdback", "cmdnext", "cmdcancel", "cmdaddmailbox(0)",
                                               "cmdaddmailbox(1)", "cmdall(1)", "cmdall(0)", "Label1", "Frame1",
                                               "Frame2", "Option1(1)", "Option1(0)", "ListView1", "ListView2",
                                               "Image1", "ImageList1", "Timer2"}));
}

TEST_F(NamePage, NextQuotesTheImportFileOnTheWhatNextPage)
{
    Choose({"a1"});
    // Next is enabled only once the timer has seen a chosen name.
    op::wait(50);
    op::click("frm4.cmdnext");
    EXPECT_TRUE(frm4a().Visible());
    // The output path is quoted as typed, including its space.
    EXPECT_EQ(frm4a().Label1.Caption(),
              "Congratulations! You have created the C:\\my out file. Choose an option in order to continue.");
}

}  // namespace
}  // namespace wizard_testing
