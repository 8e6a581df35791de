// The window host running a small program of the test's own on a private display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "drawing_person.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"
#include "simhost/message_box.h"

namespace {

class WaitingForm : public Form {
public:
    WaitingForm() : Form("frmwait", 3000, 1500)
    {
        SetCaption("Waiting form");
        cmdGo.SetCaption("Go");
        cmdGo.Move(600, 400, 1500, 375);
        cmdGo.SetDefault(TRUE);
        timer.SetEnabled(FALSE);
        timer.SetInterval(100);
    }
    CommandButton cmdGo{*this, "cmdGo"};
    FormTimer timer{*this, "timer"};
};

// A tick that ends the program while a message box is open closes the box, and nothing of
// the handler after the box runs, as EndProgram promises anywhere else.
TEST(WindowHost, ATickThatEndsTheProgramUnderAnOpenMessageBoxEndsItThere)
{
    simhost::testing::DrawingOnPrivateDisplay drawing;
    unsetenv("SIMHOST_OPERATOR");
    simhost::message_boxes::clear();
    WaitingForm form;
    bool ranAfterTheBox = false;
    form.cmdGo.Click = [&] {
        form.timer.SetEnabled(TRUE);
        MsgBox("Waiting for the timer", MB_OK, "Waiting box");
        ranAfterTheBox = true;
    };
    form.timer.Tick = [] { EndProgram(); };

    simhost::testing::Person person(drawing.display(), "^Waiting form$", [&](const std::string& window) {
        drawing.display().xdotool({"windowfocus", "--sync", window});
        drawing.display().xdotool({"key", "Return"});
    });
    int exitCode = RunForms({&form}, form);
    person.finish();

    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(ranAfterTheBox);
    ASSERT_EQ(simhost::message_boxes::shown().size(), 1u);
    EXPECT_TRUE(drawing.display().run({"xdotool", "search", "--onlyvisible", "--name", "^Waiting box$"}).out.empty());
    simhost::forms::forget();
}

}  // namespace
