// The progress window shown while the export file is read.
#include "frm3_5.h"

#include "mod_shared.h"

Frm3_5::Frm3_5() : Form("Frm3_5", 3915, 1305)
{
    SetCaption(szWizardTitle);
    Label1.Move(240, 60, 3375, 255);
    Label2.Move(240, 600, 3375, 195);
    ProgressBar1.Move(0, 1020, 3915, 255);
}
