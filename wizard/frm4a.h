// Page 5, the what-next page: finish by hand (Done), mail the import file, or go on to
// the IMPORT.EXE pages.
#pragma once

#include <cstdint>

#include "simhost/forms.h"
#include "simhost/mapi_controls.h"

class Frm4a : public Form {
public:
    Frm4a();

    Label Label1{*this, "Label1"};
    Frame Frame2{*this, "Frame2"};
    OptionButton Option1[3]{{*this, "Option1", 0, &Frame2}, {*this, "Option1", 1, &Frame2}, {*this, "Option1", 2, &Frame2}};
    Label Label2{*this, "Label2"};
    Label Label4{*this, "Label4"};
    Label Label3{*this, "Label3"};
    CommandButton cmdBack{*this, "cmdBack"};
    CommandButton cmdNext{*this, "cmdNext"};
    CommandButton cmdCancel{*this, "cmdCancel"};
    Frame Frame1{*this, "Frame1"};
    PictureBox Picture1{*this, "Picture1"};
    MapiSessionControl MapiSession1{*this, "MapiSession1"};
    MapiMessagesControl MAPIMessages1{*this, "MAPIMessages1"};

    // Set the first time choice 3 presets the drive list; never cleared.
    int16_t DriveDefaultSet = 0;

    void Label2_Click();
    void Label4_Click();
    void Label3_Click();
    void Option1_Click(int index);
    void cmdBack_Click();
    void cmdCancel_Click();
    void cmdNext_Click();
};
