// A tiny two-window forms program for the forms runtime's tests, on a fresh machine with
// the manual clock: a name page (a text box, two options in a frame, a check box, a
// 50 ms timer that enables Next while the name is filled, Next and Cancel) and a done
// page (a label, Back and Finish, which ends the program).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/clock.h"
#include "simhost/forms.h"
#include "simhost/forms_files.h"
#include "simhost/forms_operator.h"
#include "simhost/message_box.h"
#include "temp_machine.h"

namespace forms_test {

class NamePage : public Form {
public:
    NamePage() : Form("frmName", 4800, 3600)
    {
        SetCaption("Your &Name");
        txtName.Move(1200, 300, 2400, 315);
        Frame1.SetCaption("Kind");
        Frame1.Move(300, 900, 3000, 900);
        Option1[0].SetCaption("&Person");
        Option1[0].Move(120, 240, 1200, 255);
        Option1[1].SetCaption("&Group");
        Option1[1].Move(120, 540, 1200, 255);
        Check1.SetCaption("&Remember");
        Check1.Move(300, 2000, 1500, 255);
        cmdNext.SetCaption("&Next >");
        cmdNext.Move(2400, 3000, 1000, 375);
        cmdCancel.SetCaption("Cancel");
        cmdCancel.Move(3500, 3000, 1000, 375);
        Timer1.SetInterval(50);
    }

    TextBox txtName{*this, "txtName"};
    Frame Frame1{*this, "Frame1"};
    OptionButton Option1[2]{{*this, "Option1", 0, &Frame1}, {*this, "Option1", 1, &Frame1}};
    CheckBox Check1{*this, "Check1"};
    CommandButton cmdNext{*this, "cmdNext"};
    CommandButton cmdCancel{*this, "cmdCancel"};
    FormTimer Timer1{*this, "Timer1"};
};

class DonePage : public Form {
public:
    DonePage() : Form("frmDone", 4800, 3600)
    {
        SetCaption("Done");
        Label1.Move(300, 300, 4000, 255);
        cmdBack.SetCaption("< &Back");
        cmdBack.Move(1300, 3000, 1000, 375);
        cmdFinish.SetCaption("&Finish");
        cmdFinish.Move(2400, 3000, 1000, 375);
    }

    Label Label1{*this, "Label1"};
    CommandButton cmdBack{*this, "cmdBack"};
    CommandButton cmdFinish{*this, "cmdFinish"};
};

// The program's handlers, with a log of the events that ran.
struct TwoPageProgram {
    NamePage name;
    DonePage done;
    std::vector<std::string> events;
    int ticks = 0;

    TwoPageProgram()
    {
        name.OnLoad = [this] { events.push_back("load frmName"); };
        name.Timer1.Tick = [this] {
            ++ticks;
            name.cmdNext.SetEnabled(name.txtName.Text().empty() ? FALSE : TRUE);
        };
        name.txtName.LostFocus = [this] { events.push_back("lost txtName"); };
        name.Option1[0].Click = [this](int index) { events.push_back("option " + std::to_string(index)); };
        name.Option1[1].Click = name.Option1[0].Click;
        name.Check1.Click = [this] { events.push_back("check " + std::to_string(name.Check1.Value())); };
        name.cmdNext.Click = [this] {
            events.push_back("next");
            done.Label1.SetCaption("Hello, " + name.txtName.Text() + "!");
            name.Hide();
            done.Show();
        };
        name.cmdCancel.Click = [] { EndProgram(); };
        done.OnLoad = [this] { events.push_back("load frmDone"); };
        done.cmdBack.Click = [this] {
            done.Hide();
            name.Show();
        };
        done.cmdFinish.Click = [this] {
            MsgBox("All done.", MB_OK, "Two Pages");
            EndProgram();
            events.push_back("after EndProgram");  // never runs
        };
    }

    std::vector<Form*> forms() { return {&name, &done}; }
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0)); }
    void TearDown() override
    {
        simhost::forms::forget();
        simhost::message_boxes::clear();
        simhost::clock::use_real();
    }

    simhost::testing::TempMachine machine_;
};

}  // namespace forms_test
