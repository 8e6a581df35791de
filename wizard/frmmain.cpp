// Page 1, the welcome page: the start-up window, which loads the first pages.
#include "frmmain.h"

#include "frm2.h"
#include "frm3.h"
#include "frm4.h"
#include "mod_shared.h"
#include "wizard_forms.h"

// Lays out the welcome page: Back starts disabled since nothing comes before this page, Next is
// the default button and Cancel the cancel button.
Frmmain::Frmmain() : Form("frmmain", 6480, 4410)
{
    SetCaption(szWizardTitle);
    cmdnext.SetCaption("Next >");
    cmdnext.SetDefault(TRUE);
    cmdnext.Move(3900, 3840, 1095, 375);
    cmdback.SetCaption("< &Back");
    cmdback.Move(2700, 3840, 1155, 375);
    cmdback.SetEnabled(FALSE);
    cmdCancel.SetCaption("Cancel");
    cmdCancel.SetCancel(TRUE);
    cmdCancel.Move(5160, 3840, 1155, 375);
    Label1.SetCaption("Welcome to the Microsoft Exchange Dorvan Utility.");
    Label1.Move(2340, 180, 3795, 255);
    Label2.SetCaption("This Wizard allows you to select data from a Microsoft Exchange CSV export file to import "
                      "into a MS Mail for PC Networks 3.x Postoffice");
    Label2.Move(2340, 660, 3855, 615);
    Frame1.Move(120, 3540, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1755, 3255);

    OnLoad = [this] { Form_Load(); };
    cmdnext.Click = [this] { cmdnext_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void Frmmain::Form_Load()
{
    // Centres the page, then loads pages two to four ahead of time; Back is disabled again after
    // the loads.
    CenterForm(*this);
    frm2().Load();
    frm3().Load();
    frm4().Load();
    cmdback.SetEnabled(FALSE);
}

void Frmmain::cmdnext_Click()
{
    // The second page is shown first, so the focus goes to its input box only once that box is
    // visible.
    SwitchForm(*this, frm2());
    frm2().txtinputfile.SetFocus();
}

void Frmmain::cmdCancel_Click()
{
    // Cancel ends the whole program, even from this first page.
    EndProgram();
}
