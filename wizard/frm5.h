// Page 6: where IMPORT.EXE is and the drive of the postoffice's maildata directory.
#pragma once

#include "simhost/forms.h"

class Frm5 : public Form {
public:
    Frm5();

    Label Label1{*this, "Label1"};
    Label Label2{*this, "Label2"};
    // Holds the path of IMPORT.EXE. Next replaces what was typed with its full path once the file
    // is found.
    TextBox txtimportfile{*this, "txtimportfile"};
    CommandButton cmdBrowse{*this, "cmdBrowse"};
    CommonDialog dlgcommon{*this, "dlgcommon"};
    Label Label3{*this, "Label3"};
    // The drive letters A to Z, preset to m the first time page 5 leads here.
    ComboBox Combo1{*this, "Combo1"};
    // Enables Next on each tick whenever txtimportfile is not empty.
    FormTimer Timer1{*this, "Timer1"};
    CommandButton cmdBack{*this, "cmdBack"};
    CommandButton cmdNext{*this, "cmdNext"};
    CommandButton cmdCancel{*this, "cmdCancel"};
    Frame Frame1{*this, "Frame1"};
    PictureBox Picture1{*this, "Picture1"};

    void Timer1_Timer();
    void cmdNext_Click();
    void cmdBrowse_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
};
