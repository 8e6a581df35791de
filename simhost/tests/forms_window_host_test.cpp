// The window host running a small program of the test's own on a private display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "drawing_person.h"
#include "screenshots.h"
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

class PasswordForm : public Form {
public:
    PasswordForm() : Form("frmpassword", 3000, 2000)
    {
        SetCaption("Password form");
        txtPassword.Move(300, 300, 2000, 315);
        txtPassword.SetPasswordChar('*');
        txtMarks.Move(300, 800, 2000, 315);
        cmdDone.SetCaption("Done");
        cmdDone.Move(300, 1300, 1500, 375);
    }
    TextBox txtPassword{*this, "txtPassword"};
    TextBox txtMarks{*this, "txtMarks"};
    CommandButton cmdDone{*this, "cmdDone"};
};

// A password box shows its PasswordChar for every character typed: drawn, it looks just
// like a box that holds that many of the character, while the program reads what was typed.
TEST(WindowHost, APasswordBoxShowsItsPasswordCharForEachCharacter)
{
    simhost::testing::DrawingOnPrivateDisplay drawing;
    unsetenv("SIMHOST_OPERATOR");
    PasswordForm form;
    form.cmdDone.Click = [] { EndProgram(); };
    auto area = [](const TextBox& box) {
        return std::to_string(box.Width() / 15) + "x" + std::to_string(box.Height() / 15) + "+" +
               std::to_string(box.Left() / 15) + "+" + std::to_string(box.Top() / 15);
    };
    std::string passwordLook, marksLook;
    simhost::testing::Person person(drawing.display(), "^Password form$", [&](const std::string& window) {
        const auto& display = drawing.display();
        display.xdotool({"windowfocus", "--sync", window});
        display.xdotool({"mousemove", "--sync", "--window", window, "40", "30", "click", "1"});
        display.xdotool({"type", "--delay", "20", "s3cr\u00e9t"});
        display.xdotool({"key", "Tab"});
        display.xdotool({"type", "--delay", "20", "******"});
        display.xdotool({"key", "Tab"});  // to Done: no caret in either box
        const auto shot = simhost::testing::screenshot_path("password-box");
        // The boxes are drawn once the program has the last keystroke.
        for (int attempt = 0; attempt < 100 && (passwordLook.empty() || passwordLook != marksLook); ++attempt) {
            display.screenshot(shot, window);
            passwordLook = display.run({"convert", shot.string(), "-crop", area(form.txtPassword), "+repage", "-format", "%#", "info:"}).out;
            marksLook = display.run({"convert", shot.string(), "-crop", area(form.txtMarks), "+repage", "-format", "%#", "info:"}).out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        display.xdotool({"key", "Return"});
    });
    int exitCode = RunForms({&form}, form);
    person.finish();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(form.txtPassword.Text(), "s3cr\u00e9t");
    EXPECT_EQ(form.txtMarks.Text(), "******");
    EXPECT_FALSE(passwordLook.empty());
    EXPECT_EQ(passwordLook, marksLook) << "the password box does not look like a box of six '*'";
    simhost::forms::forget();
}

}  // namespace
