// The progress window shown while the export file is read.
#pragma once

#include "simhost/forms.h"

class Frm3_5 : public Form {
public:
    Frm3_5();

    Label Label1{*this, "Label1"};
    Label Label2{*this, "Label2"};
    ProgressBar ProgressBar1{*this, "ProgressBar1"};
};
