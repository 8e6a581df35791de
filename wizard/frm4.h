// Page 4, the name page: every row of the export file in the first list; the names moved
// to the second list are the ones exported.
#pragma once

#include "simhost/forms.h"

class Frm4 : public Form {
public:
    Frm4();

    CommandButton cmdback{*this, "cmdback"};
    CommandButton cmdnext{*this, "cmdnext"};
    CommandButton cmdcancel{*this, "cmdcancel"};
    CommandButton cmdaddmailbox[2]{{*this, "cmdaddmailbox", 0}, {*this, "cmdaddmailbox", 1}};
    // Controls take the tab order in which they are declared, and in the two arrays below
    // element 1 comes before element 0.
    CommandButton cmdallElement1{*this, "cmdall", 1};
    CommandButton cmdallElement0{*this, "cmdall", 0};
    Label Label1{*this, "Label1"};
    Frame Frame1{*this, "Frame1"};
    Frame Frame2{*this, "Frame2"};
    OptionButton Option1Element1{*this, "Option1", 1, &Frame2};
    OptionButton Option1Element0{*this, "Option1", 0, &Frame2};
    ListView ListView1{*this, "ListView1"};
    ListView ListView2{*this, "ListView2"};
    PictureBox Image1{*this, "Image1"};
    ImageList ImageList1{*this, "ImageList1"};
    FormTimer Timer2{*this, "Timer2"};
    CommandButton* const cmdall[2]{&cmdallElement0, &cmdallElement1};
    OptionButton* const Option1[2]{&Option1Element0, &Option1Element1};

    void cmdaddmailbox_Click(int index);
    void cmdall_Click(int index);
    void ListView1_DblClick();
    void ListView2_DblClick();
    void Option1_Click(int index);
    void Timer2_Timer();
    void cmdback_Click();
    void cmdnext_Click();
    void cmdcancel_Click();
};
