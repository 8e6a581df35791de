// What the model tells the host that draws its windows: every change that a window shows
// names its window or control, whoever made it (the operator, a handler, a timer tick).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms_fixture.h"

namespace {

namespace op = simhost::forms;
using forms_test::FormsTest;
using forms_test::TwoPageProgram;

// Records each notice as a string: "window " plus the form's name, the control's full name, or
// "redraw". The listener is registered in the constructor and cleared with nullptr in the
// destructor, so it hears only what happens while it is alive.
class RecordingListener final : public simhost::forms::ChangeListener {
public:
    RecordingListener() { simhost::forms::listen_to_changes(this); }
    ~RecordingListener() { simhost::forms::listen_to_changes(nullptr); }

    void window_changed(const Form& form) override { notices.push_back("window " + form.Name()); }
    void control_changed(const Control& control) override { notices.push_back(simhost::forms::full_name(control)); }
    void redraw_now() override { notices.push_back("redraw"); }

    // Checks only that a notice was told, not how often or in what order.
    bool told(const std::string& notice) const { return std::ranges::find(notices, notice) != notices.end(); }

    std::vector<std::string> notices;
};

// Each test starts with the two-page program's name window shown.
class ChangeNotices : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        op::start(program_.forms(), program_.name);
    }

    TwoPageProgram program_;
};

TEST_F(ChangeNotices, EachActionNamesWhatItChanged)
{
    struct Case {
        std::function<void()> action;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {[] { op::type("frmName.txtName", "Ann"); }, {"frmName.txtName"}},
        {[] { op::click("frmName.Option1(0)"); }, {"frmName.Option1(0)"}},
        // The option that loses the choice changes as much as the one that takes it.
        {[] { op::click("frmName.Option1(1)"); }, {"frmName.Option1(0)", "frmName.Option1(1)"}},
        {[] { op::click("frmName.Check1"); }, {"frmName.Check1"}},
        // A timer's tick enables Next: no action of the operator's names the button.
        {[] { op::wait(50); }, {"frmName.cmdNext"}},
        {[] { op::click("frmName.cmdNext"); }, {"window frmName", "window frmDone", "frmDone.Label1"}},
    };
    // The cases run in order and build on each other. Option1(1) is clicked after Option1(0) holds
    // the choice, so both are told. The 50 ms wait lets the timer enable Next before the last case
    // clicks it.
    for (const auto& [action, told] : cases) {
        // A fresh listener for each case means a case's notices come only from its own action.
        RecordingListener listener;
        action();
        for (const auto& notice : told) EXPECT_TRUE(listener.told(notice)) << notice << " was not told";
    }
}

TEST_F(ChangeNotices, AFocusChangeNamesTheControlThatLostItAndTheOneThatTookIt)
{
    op::focus("frmName.txtName");
    RecordingListener listener;
    op::focus("frmName.Check1");
    EXPECT_TRUE(listener.told("frmName.txtName"));
    EXPECT_TRUE(listener.told("frmName.Check1"));

    RecordingListener hiding;
    // Hiding the window takes the focus from Check1, so Check1 is told even though nobody touched
    // it.
    program_.name.Hide();
    EXPECT_TRUE(hiding.told("frmName.Check1")) << "the focus left with the window";
}

TEST_F(ChangeNotices, ItemsChangedThroughTheirReferenceAndFormRefreshAreTold)
{
    ListView list(program_.done, "ListView1");
    list.Add("k1", "one", 0);
    RecordingListener listener;
    // The selection is written through the reference that Item(1) returns, not through a list
    // method, and the list must still be named.
    list.Item(1).Selected = TRUE;
    EXPECT_TRUE(listener.told("frmDone.ListView1")) << "a selection written through the item would be drawn stale";
    // Refresh is told as a redraw request, not as a window change.
    program_.done.Refresh();
    EXPECT_TRUE(listener.told("redraw"));
}

TEST_F(ChangeNotices, OneDefaultAndOneCancelButtonPerWindow)
{
    auto& next = program_.name.cmdNext;
    auto& cancel = program_.name.cmdCancel;
    next.SetDefault(TRUE);
    next.SetCancel(TRUE);
    RecordingListener listener;
    // Taking the default and cancel roles for cmdCancel clears both from cmdNext, so each window
    // has at most one button in each role.
    cancel.SetDefault(TRUE);
    cancel.SetCancel(TRUE);
    EXPECT_FALSE(next.Default());
    EXPECT_FALSE(next.Cancel());
    EXPECT_TRUE(cancel.Default() && cancel.Cancel());
    EXPECT_TRUE(listener.told("frmName.cmdNext")) << "the button that lost its role is drawn without it";
    // The other window's default button is its own.
    program_.done.cmdFinish.SetDefault(TRUE);
    // frmDone's default button does not take the role from frmName's button, because the rule
    // holds within each window.
    EXPECT_TRUE(cancel.Default());
}

}  // namespace
