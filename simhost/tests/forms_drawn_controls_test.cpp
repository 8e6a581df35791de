// The list view, the option buttons and the drop-down list of the window host, used by a
// person's mouse and keys on a private display. The person clicks a "Note" label between
// actions; its Click notes what the model holds then (labels take no focus, so the keys
// still go where they went), and the test compares the notes once the program has ended.
// Input is handled in the order it is sent, so a note always follows the actions before it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "drawing_person.h"
#include "drop_down_places.h"
#include "forms/control_names.h"
#include "forms/form_screen.h"
#include "forms/view/drop_down_list.h"
#include "screenshots.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace {

using simhost::testing::await_drop_down;
using simhost::testing::await_drop_down_gone;
using simhost::testing::kDropDownBorderPixels;
using simhost::testing::kDropDownRowPixels;
using simhost::testing::PrivateDisplay;
using simhost::testing::ScreenPlace;

constexpr int kTwipsPerPixel = 15;
constexpr int kListRows = 2500;
// The list view's rows are 18 pixels high inside a sunken border of 2 pixels, and its
// scroll bar is the toolkit's, 16 pixels wide with an arrow button at each end.
constexpr int kRowPixels = 18;
constexpr int kBorderPixels = 2;
constexpr int kScrollBarPixels = 16;

struct Note {
    std::string focused;
    std::vector<std::string> selected;  // keys of the list's selected items
    int doubleClicks = 0;
    int chosenOption = -1;
    int optionClicks = 0;
    std::string drive;
};

class ControlsForm : public Form {
public:
    ControlsForm() : Form("frmControls", 6000, 4500)
    {
        SetCaption("Drawn controls");
        txtFirst.Move(300, 300, 2400, 315);
        Frame1.SetCaption("Kind");
        Frame1.Move(300, 900, 2400, 1200);
        const char* captions[] = {"&Alpha", "&Beta", "&Gamma"};
        Option1[1].SetValue(TRUE);
        for (int index = 0; index < 3; ++index) {
            Option1[index].SetCaption(captions[index]);
            Option1[index].Move(120, 240 + 300 * index, 1800, 255);
            Option1[index].Click = [this](int) { ++optionClicks; };
        }
        for (char drive = 'A'; drive <= 'Z'; ++drive) Combo1.AddItem(std::string(1, drive));
        Combo1.Move(3000, 300, 735, 315);
        Combo1.SetText("M");
        List1.Move(3000, 900, 2175, 2175);
        List1.SetView(lvwSmallIcon);
        for (int row = 1; row <= kListRows; ++row) List1.Add("a" + std::to_string(row), "Name " + std::to_string(row), 0);
        List1.DblClick = [this] {
            ++doubleClicks;
            if (!removeOnDoubleClick) return;
            for (int position = List1.Count(); position >= 1; --position) {
                if (List1.Item(position).Selected) List1.Remove(position);
            }
        };
        lblNote.SetCaption("Note");
        lblNote.Move(300, 2400, 1200, 315);
        lblNote.Click = [this] { notes.push_back(Noted()); };
        cmdCancel.SetCaption("Cancel");
        cmdCancel.Move(300, 3600, 1200, 375);
        cmdCancel.SetCancel(TRUE);
        cmdCancel.Click = [] { EndProgram(); };
    }

    Note Noted() const
    {
        Note note;
        note.doubleClicks = doubleClicks;
        note.optionClicks = optionClicks;
        note.drive = Combo1.Text();
        for (const Control* control : Controls()) {
            if (control->HasFocus()) note.focused = simhost::forms::full_name(*control);
        }
        for (int position = 1; position <= List1.Count(); ++position) {
            if (List1.Item(position).Selected) note.selected.push_back(List1.Item(position).Key);
        }
        for (int index = 0; index < 3; ++index) {
            if (Option1[index].Value()) note.chosenOption = index;
        }
        return note;
    }

    // Tab order: the text box, the options, the drop-down list, the list, Cancel.
    TextBox txtFirst{*this, "txtFirst"};
    Frame Frame1{*this, "Frame1"};
    OptionButton Option1[3]{{*this, "Option1", 0, &Frame1}, {*this, "Option1", 1, &Frame1}, {*this, "Option1", 2, &Frame1}};
    ComboBox Combo1{*this, "Combo1"};
    ListView List1{*this, "List1"};
    Label lblNote{*this, "lblNote"};
    CommandButton cmdCancel{*this, "cmdCancel"};

    std::vector<Note> notes;
    bool removeOnDoubleClick = false;  // as the wizard moves a double-clicked name away
    int doubleClicks = 0;
    int optionClicks = 0;
};

class DrawnControls : public ::testing::Test {
protected:
    DrawnControls() { unsetenv("SIMHOST_OPERATOR"); }
    ~DrawnControls() override { simhost::forms::forget(); }

    // Runs the program while the person acts on its window, then ends it with Escape.
    void Run(const std::function<void()>& actions)
    {
        simhost::testing::Person person(display(), "^Drawn controls$", [&](const std::string& window) {
            window_ = window;
            display().xdotool({"windowfocus", "--sync", window});
            actions();
            display().xdotool({"key", "Escape"});
        });
        EXPECT_EQ(RunForms({&form_}, form_), 0);
        person.finish();
    }

    const PrivateDisplay& display() const { return drawing_.display(); }

    // A click (or several, or another button) at the place in the window, in pixels.
    void ClickAt(int x, int y, const std::string& button = "1", int clicks = 1, const std::string& modifier = "")
    {
        std::vector<std::string> words{"mousemove", "--sync", "--window", window_, std::to_string(x), std::to_string(y)};
        if (!modifier.empty()) words.insert(words.end(), {"keydown", modifier});
        words.insert(words.end(), {"click", "--repeat", std::to_string(clicks), "--delay", "80", button});
        if (!modifier.empty()) words.insert(words.end(), {"keyup", modifier});
        display().xdotool(words);
    }
    void ClickOn(const Control& control)
    {
        auto [top, left] = simhost::forms::top_left_on_window(control);
        ClickAt((left + control.Width() / 2) / kTwipsPerPixel, (top + control.Height() / 2) / kTwipsPerPixel);
    }
    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> words{"key"};
        words.insert(words.end(), keys.begin(), keys.end());
        display().xdotool(words);
    }
    void NoteNow() { ClickOn(form_.lblNote); }

    // The list's rows and scroll bar, in the window's pixels.
    int ListLeft() const { return form_.List1.Left() / kTwipsPerPixel + kBorderPixels; }
    int ListTop() const { return form_.List1.Top() / kTwipsPerPixel + kBorderPixels; }
    int ListInnerHeight() const { return form_.List1.Height() / kTwipsPerPixel - 2 * kBorderPixels; }
    int ScrollBarX() const
    {
        return form_.List1.Left() / kTwipsPerPixel + form_.List1.Width() / kTwipsPerPixel - kBorderPixels -
               kScrollBarPixels / 2;
    }
    int RowsShown() const { return ListInnerHeight() / kRowPixels; }
    void ClickRow(int row, const std::string& modifier = "")
    {
        ClickAt(ListLeft() + 30, ListTop() + row * kRowPixels + kRowPixels / 2, "1", 1, modifier);
    }
    int ScrollBarTroughY() const { return ListTop() + ListInnerHeight() - kScrollBarPixels - kScrollBarPixels / 2; }
    // The last whole row shown, where the last item is when the list is scrolled to its end.
    void ClickLastRowShown() { ClickRow(RowsShown() - 1); }

    int ComboWidth() const { return form_.Combo1.Width() / kTwipsPerPixel; }
    // A click on the screen, outside any window's own places.
    void ClickOnScreen(int x, int y, const std::string& button = "1")
    {
        display().xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", button});
    }

    const std::vector<Note>& Notes() const { return form_.notes; }

    simhost::testing::DrawingOnPrivateDisplay drawing_;
    ControlsForm form_;
    std::string window_;
};

int RowOf(const std::string& key)
{
    return std::stoi(key.substr(1));
}

TEST_F(DrawnControls, AClickOrDragOnAListsScrollBarScrollsAndNeverChoosesAName)
{
    Run([&] {
        int arrowDownY = ListTop() + ListInnerHeight() - kScrollBarPixels / 2;
        ClickAt(ScrollBarX(), arrowDownY, "1", 2);  // two quick clicks on the down arrow
        NoteNow();
        ClickRow(0);
        NoteNow();
        // The trough under the thumb, which sits at the top of 2,500 rows.
        ClickAt(ScrollBarX(), arrowDownY - kScrollBarPixels, "1", 2);
        NoteNow();
        ClickRow(0);
        NoteNow();
        // The thumb dragged to the end of the trough and beyond.
        int thumbY = ListTop() + kScrollBarPixels + 4;
        display().xdotool({"mousemove", "--sync", "--window", window_, std::to_string(ScrollBarX()), std::to_string(thumbY),
                           "mousedown", "1", "mousemove", "--sync", "--window", window_, std::to_string(ScrollBarX()),
                           std::to_string(thumbY + 40), "mousemove", "--sync", "--window", window_,
                           std::to_string(ScrollBarX()), std::to_string(ListTop() + ListInnerHeight() + 40), "mouseup",
                           "1"});
        ClickLastRowShown();
        NoteNow();
        // The wheel turned up over the rows, and then over the scroll bar.
        ClickAt(ListLeft() + 30, ListTop() + 20, "4", 3);
        ClickLastRowShown();
        NoteNow();
        ClickAt(ScrollBarX(), ListTop() + ListInnerHeight() / 2, "4", 3);
        ClickLastRowShown();
        NoteNow();
    });
    ASSERT_EQ(Notes().size(), 7u);
    for (const Note& note : Notes()) EXPECT_EQ(note.doubleClicks, 0);
    EXPECT_TRUE(Notes()[0].selected.empty()) << "the arrow chose " << Notes()[0].selected.front();
    ASSERT_EQ(Notes()[1].selected.size(), 1u);
    int afterArrow = RowOf(Notes()[1].selected[0]);
    EXPECT_GE(afterArrow, 2) << "the down arrow did not scroll";
    EXPECT_EQ(Notes()[2].selected, Notes()[1].selected) << "the trough chose a name";
    ASSERT_EQ(Notes()[3].selected.size(), 1u);
    EXPECT_GE(RowOf(Notes()[3].selected[0]), afterArrow + RowsShown() - 1) << "the trough did not scroll by a page";
    // The toolkit follows the pointer's moves during the drag only as it has the time to,
    // so on a busy machine the thumb may stop anywhere past where it started.
    ASSERT_EQ(Notes()[4].selected.size(), 1u);
    int afterThumb = RowOf(Notes()[4].selected[0]);
    EXPECT_GT(afterThumb, RowOf(Notes()[3].selected[0])) << "the thumb did not scroll";
    ASSERT_EQ(Notes()[5].selected.size(), 1u);
    int afterWheel = RowOf(Notes()[5].selected[0]);
    EXPECT_LT(afterWheel, afterThumb) << "the wheel over the rows did not scroll";
    ASSERT_EQ(Notes()[6].selected.size(), 1u);
    EXPECT_LT(RowOf(Notes()[6].selected[0]), afterWheel) << "the wheel over the scroll bar did not scroll";
}

TEST_F(DrawnControls, TwoQuickClicksOnARowAreADoubleClickAndOnTheScrollBarNone)
{
    Run([&] {
        ClickAt(ScrollBarX(), ListTop() + ListInnerHeight() - kScrollBarPixels / 2, "1", 2);
        ClickAt(ListLeft() + 30, ListTop() + kRowPixels / 2, "1", 2);
        NoteNow();
    });
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].doubleClicks, 1);
    ASSERT_EQ(Notes()[0].selected.size(), 1u);
}

TEST_F(DrawnControls, KeysMoveTheFocusedRowOfAListAndChooseAsClicksWould)
{
    const std::string page = "a" + std::to_string(5 + RowsShown() - 1);
    Run([&] {
        ClickRow(0);
        Keys({"Down"});
        NoteNow();
        Keys({"shift+Down", "shift+Down"});
        NoteNow();
        Keys({"Down", "Next"});  // Page Down
        NoteNow();
        Keys({"End"});
        NoteNow();
        Keys({"Home"});
        NoteNow();
        Keys({"ctrl+Down", "ctrl+Down", "ctrl+space"});
        NoteNow();
        Keys({"space"});
        NoteNow();
        Keys({"shift+Up", "shift+Up"});
        NoteNow();
        Keys({"Prior", "Left", "Right"});  // Page Up; Left and Right go nowhere
        NoteNow();
        drawing_.display().screenshot(simhost::testing::screenshot_path("forms-list-keys"), window_);
    });
    using Keys = std::vector<std::string>;
    const std::vector<Keys> expected = {
        {"a2"}, {"a2", "a3", "a4"}, {page}, {"a" + std::to_string(kListRows)}, {"a1"}, {"a1", "a3"}, {"a3"},
        {"a1", "a2", "a3"}, {"a1"},
    };
    ASSERT_EQ(Notes().size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(Notes()[at].selected, expected[at]) << "note " << at;
        EXPECT_EQ(Notes()[at].focused, "frmControls.List1") << "note " << at;
    }
}

// A name taken out of a list scrolled far down leaves the list where it was: the same name
// in its top row, and the focused row on the name that took the place of the one taken out.
TEST_F(DrawnControls, AListKeepsItsTopRowAndFocusedRowWhenANameIsTakenOut)
{
    form_.removeOnDoubleClick = true;
    Run([&] {
        ClickRow(1);
        Keys(std::vector<std::string>(10, "Next"));
        ClickRow(0);
        NoteNow();
        ClickAt(ListLeft() + 30, ListTop() + 3 * kRowPixels + kRowPixels / 2, "1", 2);
        Keys({"space"});
        NoteNow();
        ClickRow(0);
        NoteNow();
    });
    ASSERT_EQ(Notes().size(), 3u);
    ASSERT_EQ(Notes()[0].selected.size(), 1u);
    const int top = RowOf(Notes()[0].selected[0]);
    EXPECT_GT(top, 10 * (RowsShown() - 1) - RowsShown()) << "Page Down did not scroll";
    EXPECT_EQ(Notes()[1].selected, std::vector<std::string>{"a" + std::to_string(top + 4)}) << "the focused row moved";
    EXPECT_EQ(Notes()[2].selected, Notes()[0].selected) << "the list did not keep its top row";
    EXPECT_EQ(Notes()[2].doubleClicks, 1);
}

// However the list is scrolled, its top row is a whole row and its rows line up under it,
// so that at the end the last name is in the last whole row: a click on the top pixel line
// and one on the bottom pixel line of the first row choose the same name, and a click in
// the last whole row the name that many rows below it.
TEST_F(DrawnControls, AScrolledListShowsWholeRowsFromItsTopAndItsLastNameAtTheBottom)
{
    struct Case {
        const char* scroll;
        std::function<void()> act;
        int top;  // the row then at the top, 0 where it depends on the toolkit's page
    };
    const int end = kListRows - RowsShown() + 1;
    const std::vector<Case> cases = {
        {"End", [&] { Keys({"End"}); }, end},
        {"a notch of the wheel down", [&] { 
             Keys({"Home"});
             ClickAt(ListLeft() + 30, ListTop() + 20, "5");
         }, 4},
        {"a notch of the wheel up on the scroll bar", [&] { ClickAt(ScrollBarX(), ListTop() + 40, "4"); }, 1},
        {"Shift+End", [&] { Keys({"shift+End"}); }, end},
        {"a click in the trough", [&] { 
             Keys({"Home"});
             ClickAt(ScrollBarX(), ScrollBarTroughY());
         }, 0},
    };
    Run([&] {
        ClickRow(1);  // the keys go to the list
        for (const Case& scrolled : cases) {
            scrolled.act();
            ClickAt(ListLeft() + 30, ListTop());
            NoteNow();
            ClickAt(ListLeft() + 30, ListTop() + kRowPixels - 1);
            NoteNow();
            ClickRow(RowsShown() - 1);
            NoteNow();
            if (&scrolled == &cases.front())
                drawing_.display().screenshot(simhost::testing::screenshot_path("forms-list-end"), window_);
        }
    });
    ASSERT_EQ(Notes().size(), 3 * cases.size());
    for (std::size_t at = 0; at < cases.size(); ++at) {
        const Note* probes = &Notes()[3 * at];
        ASSERT_EQ(probes[0].selected.size(), 1u) << cases[at].scroll;
        const int top = RowOf(probes[0].selected[0]);
        if (cases[at].top != 0) {
            EXPECT_EQ(top, cases[at].top) << cases[at].scroll;
        }
        EXPECT_EQ(probes[1].selected, probes[0].selected) << cases[at].scroll << ": the top row is cut";
        EXPECT_EQ(probes[2].selected, std::vector<std::string>{"a" + std::to_string(top + RowsShown() - 1)})
            << cases[at].scroll << ": the rows do not line up under the top row";
    }
}

TEST_F(DrawnControls, AnOptionGroupIsOneTabStopAndArrowsMoveItsChoice)
{
    Run([&] {
        ClickOn(form_.txtFirst);
        Keys({"Tab"});
        NoteNow();
        Keys({"Down"});
        NoteNow();
        Keys({"Down"});
        NoteNow();
        Keys({"Left"});
        NoteNow();
        Keys({"Tab"});
        NoteNow();
        Keys({"shift+Tab"});
        NoteNow();
        Keys({"shift+Tab"});
        NoteNow();
    });
    struct Expected {
        std::string focused;
        int chosen;
        int clicks;
    };
    const Expected expected[] = {
        {"frmControls.Option1(1)", 1, 0}, {"frmControls.Option1(2)", 2, 1}, {"frmControls.Option1(0)", 0, 2},
        {"frmControls.Option1(2)", 2, 3}, {"frmControls.Combo1", 2, 3},      {"frmControls.Option1(2)", 2, 3},
        {"frmControls.txtFirst", 2, 3},
    };
    ASSERT_EQ(Notes().size(), std::size(expected));
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        EXPECT_EQ(Notes()[at].focused, expected[at].focused) << "note " << at;
        EXPECT_EQ(Notes()[at].chosenOption, expected[at].chosen) << "note " << at;
        EXPECT_EQ(Notes()[at].optionClicks, expected[at].clicks) << "note " << at;
    }
}

TEST_F(DrawnControls, TheDropDownListChoosesByLetterAndArrowsAndOpensAFewRowsWithAScrollBar)
{
    std::optional<ScreenPlace> opened;
    Run([&] {
        ClickOn(form_.txtFirst);
        Keys({"Tab", "Tab", "q"});
        NoteNow();
        Keys({"Up"});
        NoteNow();
        Keys({"Down", "Down"});
        NoteNow();
        Keys({"End"});
        NoteNow();
        Keys({"Home", "m"});
        NoteNow();

        // Opened, "M" on its top row: a click on the list's down arrow scrolls (a row, or more
        // should the arrow repeat), and a click on its third row then chooses that row.
        ClickOn(form_.Combo1);
        opened = await_drop_down(display(), ComboWidth());
        drawing_.display().screenshot(simhost::testing::screenshot_path("forms-drop-down-list"));
        int arrowX = opened->x + opened->width - 1 - kScrollBarPixels / 2;
        ClickOnScreen(arrowX, opened->y + opened->height - 1 - kScrollBarPixels / 2);
        ClickOnScreen(opened->x + 10, opened->y + kDropDownBorderPixels + 2 * kDropDownRowPixels + kDropDownRowPixels / 2);
        await_drop_down_gone(display(), ComboWidth());
        NoteNow();
        // Escape closes it as it was; so does a click elsewhere, which does nothing more.
        ClickOn(form_.Combo1);
        await_drop_down(display(), ComboWidth());
        Keys({"Down", "Escape"});
        await_drop_down_gone(display(), ComboWidth());
        NoteNow();
        ClickOn(form_.Combo1);
        await_drop_down(display(), ComboWidth());
        NoteNow();  // closes the list only
        await_drop_down_gone(display(), ComboWidth());
        // Opened by the keyboard, its keys move in the list and Enter chooses.
        Keys({"alt+Down"});
        await_drop_down(display(), ComboWidth());
        Keys({"Down", "Return"});
        await_drop_down_gone(display(), ComboWidth());
        NoteNow();
    });
    ASSERT_EQ(Notes().size(), 8u) << "a click beside the opened list did more than close it";
    const std::string scrolled = Notes()[5].drive;
    EXPECT_TRUE(scrolled.size() == 1 && scrolled > "O") << "the list's arrow did not scroll: " << scrolled;
    const std::string next(1, static_cast<char>(scrolled.empty() ? 'A' : scrolled[0] + 1));
    const std::string expected[] = {"Q", "P", "R", "Z", "M", scrolled, scrolled, next};
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        EXPECT_EQ(Notes()[at].drive, expected[at]) << "note " << at;
        EXPECT_EQ(Notes()[at].focused, "frmControls.Combo1") << "note " << at;
    }
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->height, simhost::forms::view::DropDownList::kRowsShown * kDropDownRowPixels +
                                  2 * kDropDownBorderPixels);
}

}  // namespace
