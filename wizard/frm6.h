// Page 8: the MS Mail administrator account; Finish writes the import file and runs
// IMPORT.EXE with the chosen options, waiting for it.
#pragma once

#include <optional>
#include <string>

#include "simhost/forms.h"

class Frm6 : public Form {
public:
    Frm6();

    Label Label1{*this, "Label1"};
    TextBox txtadminname{*this, "txtadminname"};
    Label Label2{*this, "Label2"};
    TextBox txtpassword{*this, "txtpassword"};
    FormTimer Timer1{*this, "Timer1"};
    CommandButton cmdBack{*this, "cmdBack"};
    CommandButton cmdNext{*this, "cmdNext"};
    CommandButton cmdCancel{*this, "cmdCancel"};
    Frame Frame1{*this, "Frame1"};
    PictureBox Picture1{*this, "Picture1"};

    // Starts the command line's program and waits, without limit, until it has ended; tells
    // the operator when IMPORT.EXE cannot be started or ends with a failure.
    void ExecCmd(const std::string& cmdline);
    // The IMPORT.EXE command line that Finish runs, from the choices of the pages; none
    // when no address type is chosen.
    std::optional<std::string> ImportCommandLine() const;

    void Timer1_Timer();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
};
