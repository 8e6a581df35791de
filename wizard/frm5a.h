// Page 7: the four IMPORT.EXE options, each a check box with its description beside it.
#pragma once

#include "simhost/forms.h"

class Frm5a : public Form {
public:
    Frm5a();

    Label Label1{*this, "Label1"};
    Frame Frame1{*this, "Frame1"};
    CheckBox Check1{*this, "Check1"};
    Label Label2{*this, "Label2"};
    CheckBox Check2{*this, "Check2"};
    Label Label3{*this, "Label3"};
    CheckBox Check3{*this, "Check3"};
    Label Label4{*this, "Label4"};
    CheckBox Check4{*this, "Check4"};
    Label Label5{*this, "Label5"};
    CommandButton cmdBack{*this, "cmdBack"};
    CommandButton cmdNext{*this, "cmdNext"};
    CommandButton cmdCancel{*this, "cmdCancel"};
    Frame Frame2{*this, "Frame2"};  // the rule above the buttons
    PictureBox Picture1{*this, "Picture1"};

    void Label2_Click();
    void Label3_Click();
    void Label4_Click();
    void Label5_Click();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
};
