// Page 2, the file page: the export file to read and the import file to write, both
// remembered in the settings store for the next run.
#pragma once

#include "simhost/forms.h"

class Frm2 : public Form {
public:
    Frm2();

    TextBox txtinputfile{*this, "txtinputfile"};
    CommandButton cmdBack{*this, "cmdBack"};
    CommandButton cmdNext{*this, "cmdNext"};
    CommandButton cmdcancel{*this, "cmdcancel"};
    Label Label1{*this, "Label1"};
    CommandButton cmdbrowse{*this, "cmdbrowse"};
    Frame Frame1{*this, "Frame1"};
    PictureBox Picture1{*this, "Picture1"};
    CommandButton Command1{*this, "Command1"};
    TextBox txtoutputfile{*this, "txtoutputfile"};
    Label Label2{*this, "Label2"};
    FormTimer Timer1{*this, "Timer1"};
    CommonDialog dlgcommon{*this, "dlgcommon"};
    CommonDialog dlgCommon2{*this, "dlgCommon2"};

    void Form_Load();
    void Timer1_Timer();
    void txtinputfile_LostFocus();
    void cmdbrowse_Click();
    void Command1_Click();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdcancel_Click();
};
