// The forms runtime's controls as the operator uses them: option groups, the focus, what
// a person cannot do, and the screen.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "forms/operator_answers.h"
#include "forms_fixture.h"

namespace {

using namespace simhost::forms;
using forms_test::FormsTest;
using forms_test::TwoPageProgram;

TEST_F(FormsTest, OptionsExcludeEachOtherAndCodeClicksOnlyOnAChange)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    auto& options = program.name.Option1;

    click("frmName.Option1(0)");
    click("frmName.option1(0)");   // a person's click on the chosen button clicks again
    options[0].SetValue(TRUE);     // from code, no change: no Click
    options[1].SetValue(TRUE);
    options[1].SetValue(FALSE);    // clearing runs nothing
    click("FRMNAME.Option1(1)");
    EXPECT_EQ(program.events,
              (std::vector<std::string>{"load frmName", "option 0", "option 0", "option 1", "option 1"}));
    EXPECT_FALSE(options[0].Value());
    EXPECT_TRUE(options[1].Value());
    EXPECT_TRUE(options[1].HasFocus());
}

TEST_F(FormsTest, TheControlLosingTheFocusRunsLostFocusBeforeTheClick)
{
    TwoPageProgram program;
    start(program.forms(), program.name);

    type("frmName.txtName", "Ann");
    type("frmName.txtName", "Anna");  // focus stays: no LostFocus
    click("frmName.Check1");
    click("frmName.Check1");
    EXPECT_EQ(program.events, (std::vector<std::string>{"load frmName", "lost txtName", "check 1", "check 0"}));
    EXPECT_EQ(program.name.txtName.Text(), "Anna");
    EXPECT_EQ(program.name.txtName.SelStart(), 4);

    // A LostFocus that disables the button being clicked swallows the click.
    program.name.txtName.LostFocus = [&] { program.name.cmdNext.SetEnabled(FALSE); };
    focus("frmName.txtName");
    click("frmName.cmdNext");
    EXPECT_TRUE(program.name.Visible());
    EXPECT_NE(operator_lines().back().find("the click did nothing"), std::string::npos);

    // A button pressed by its key (Enter, Escape) leaves the focus where it is: no LostFocus
    // runs, and the click goes through.
    focus("frmName.txtName");
    wait(60);  // the timer enables Next again
    program.events.clear();
    press("frmName.cmdNext");
    EXPECT_EQ(program.events, (std::vector<std::string>{"next", "load frmDone"}));
}

TEST_F(FormsTest, WhatAPersonCouldNotDoFails)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    program.name.Check1.SetEnabled(FALSE);
    program.name.Frame1.SetVisible(FALSE);

    const std::vector<std::function<void()>> actions = {
        [] { click("frmName.Check1"); },             // disabled
        [] { click("frmName.Option1(1)"); },         // in a hidden frame
        [] { click("frmDone.cmdFinish"); },          // its window is not shown
        [] { click("frmName.cmdMissing"); },
        [] { click("frmName.Option1(7)"); },
        [] { click("frmNowhere.cmdNext"); },
        [] { click("frmName.Option1(x)"); },
        [] { type("frmName.cmdNext", "text"); },     // not a text box
        [] { focus("frmName.Frame1"); },
        [] { close("frmDone"); },
    };
    for (std::size_t i = 0; i < actions.size(); ++i) EXPECT_THROW(actions[i](), std::invalid_argument) << "action " << i;
    EXPECT_THROW(program.done.cmdFinish.SetFocus(), std::logic_error);
    EXPECT_EQ(program.events, std::vector<std::string>{"load frmName"});
}

TEST_F(FormsTest, EndProgramFromAHandlerEndsTheProgramThere)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    ASSERT_EQ(OpenForOutput(FreeFile(), (machine_.directory() / "drive_c" / "out.txt").string()), 0);
    type("frmName.txtName", "Ann");
    click("frmName.cmdNext");
    simhost::message_boxes::script_answers({IDOK});
    click("frmDone.cmdFinish");

    EXPECT_TRUE(ended());
    EXPECT_EQ(program.events.back(), "load frmDone");  // nothing after EndProgram ran
    EXPECT_EQ(PrintLine(1, "late"), errBadFileNumber);  // the files were closed
    EXPECT_EQ(operator_lines().back(), "[message box] \"Two Pages\": All done. -> OK");
    EXPECT_THROW(click("frmDone.cmdBack"), std::invalid_argument);
    EXPECT_THROW(wait(10), std::invalid_argument);
}

TEST_F(FormsTest, ClosingTheLastLoadedWindowEndsTheProgram)
{
    TwoPageProgram program;
    bool unloaded = false;
    program.name.OnUnload = [&] { unloaded = true; };
    start(program.forms(), program.name);
    close("frmName");
    EXPECT_TRUE(unloaded);
    EXPECT_TRUE(ended());
}

TEST_F(FormsTest, TheScreenShowsTheVisibleWindowsFrontFirstRowByRow)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    type("frmName.txtName", "Ann");
    click("frmName.Option1(1)");
    program.name.txtName.SetPasswordChar('*');
    program.name.cmdCancel.SetEnabled(FALSE);
    program.done.Show();  // in front, with the name page still behind it
    SetMousePointer(vbHourglass);

    EXPECT_EQ(screen(),
              "--- Done (frmDone) --- [busy]\n"
              "  [ < Back ]\n"
              "  [ Finish ]\n"
              "--- Your Name (frmName) --- [busy]\n"
              "  txtName: [***]\n"
              "  -- Kind --\n"
              "  ( ) Person\n"
              "> (o) Group\n"
              "  [ ] Remember\n"
              "  [ Next > ]\n"
              "  [ Cancel ] (disabled)\n");
}

TEST_F(FormsTest, AListShowsItsItemsAndTheOperatorSelectsByKey)
{
    Form form("frmList", 4800, 3600);
    ImageList icons(form, "ImageList1");
    ListView list(form, "ListView1");
    ComboBox combo(form, "Combo1");
    ProgressBar bar(form, "ProgressBar1");
    icons.AddImage("mbx", "a mailbox");
    list.SetSmallIcons(&icons);
    list.Move(0, 100, 2000, 2000);
    combo.Move(0, 2200, 2000, 300);
    bar.Move(0, 2600, 2000, 300);
    EXPECT_EQ(list.Add("a1", "Ann", 1), 1);
    EXPECT_EQ(list.Add("b2", "Bob", 1), 2);
    EXPECT_EQ(list.Add("A1", "again", 1), 0);  // keys ignore case
    combo.AddItem("C");
    combo.AddItem("Q");
    bar.SetRange(0, 40);
    bar.SetValue(55);
    start({&form}, form);

    select("frmList.ListView1", {"b2"});
    choose("frmList.Combo1", "q");
    EXPECT_THROW(select("frmList.ListView1", {"zz"}), std::invalid_argument);
    EXPECT_THROW(choose("frmList.Combo1", "Z"), std::invalid_argument);
    EXPECT_EQ(combo.ListIndex(), 1);
    EXPECT_EQ(screen(),
              "--- (frmList) ---\n"
              "  ListView1:\n"
              "    a1 mbx Ann\n"
              "  * b2 mbx Bob\n"
              "> Combo1: <Q>\n"
              "  ProgressBar1: 40/40\n");
    EXPECT_THROW(list.Item(3), std::out_of_range);
}

TEST(ListViewKeys, StayTakenWithoutRegardToCaseUntilTheirItemGoes)
{
    Form form("frmList", 4800, 3600);
    ListView list(form, "ListView1");
    for (const char* key : {"a1", "b2", "c3"}) list.Add(key, key, 1);
    EXPECT_EQ(list.Add("B2", "again", 1), 0);
    list.Remove(2);
    EXPECT_EQ(list.Add("B2", "again", 1), 3);
    EXPECT_EQ(list.Add("c3", "again", 1), 0);
    EXPECT_EQ(list.Add("", "no key", 1), 4);
    EXPECT_EQ(list.Add("", "no key either", 1), 5);  // an item without a key takes none
    list.Clear();
    EXPECT_EQ(list.Add("A1", "anew", 1), 1);
}

// Items taken out in any order, from the end towards the start as moving the chosen ones
// does or otherwise, leave the others in order, and an item added goes after them.
TEST(ListViewItems, KeepTheirOrderWhateverOrderTheyAreRemovedIn)
{
    struct Case {
        std::vector<int> removed;  // positions, each in the list as it then is
        std::string left;
    };
    const Case cases[] = {
        {{6, 4, 3, 1}, "b e g"},
        {{1, 1, 2}, "c e f g"},
        {{2, 5, 1, 2, 1}, "e g"},
        {{3, 2, 4}, "a d e g"},
    };
    for (const Case& each : cases) {
        Form form("frmList", 4800, 3600);
        ListView list(form, "ListView1");
        for (const char* key : {"a", "b", "c", "d", "e", "f"}) list.Add(key, key, 1);
        for (int position : each.removed) list.Remove(position);
        list.Add("g", "g", 1);
        std::string left;
        for (int position = 1; position <= list.Count(); ++position)
            left += (left.empty() ? "" : " ") + list.Item(position).Key;
        EXPECT_EQ(left, each.left) << "removed " << ::testing::PrintToString(each.removed);
    }
}

}  // namespace
