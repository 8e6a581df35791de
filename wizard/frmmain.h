// Page 1, the welcome page: the start-up window, which loads the first pages.
#pragma once

#include "simhost/forms.h"

class Frmmain : public Form {
public:
    Frmmain();

    CommandButton cmdnext{*this, "cmdnext"};
    CommandButton cmdback{*this, "cmdback"};
    CommandButton cmdCancel{*this, "cmdCancel"};
    Label Label1{*this, "Label1"};
    Label Label2{*this, "Label2"};
    Frame Frame1{*this, "Frame1"};
    PictureBox Picture1{*this, "Picture1"};

    void Form_Load();
    void cmdnext_Click();
    void cmdCancel_Click();
};
