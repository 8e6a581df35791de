// Page 7: the four IMPORT.EXE options, each a check box with its description beside it.
#include "frm5a.h"

#include "frm5.h"
#include "frm6.h"
#include "mod_shared.h"
#include "wizard_forms.h"

namespace {

// A click on a description toggles the box beside it.
void ToggleCheck(CheckBox& check)
{
    // Any value other than vbUnchecked becomes vbUnchecked, so a click only ever moves a box
    // between the two states.
    check.SetValue(check.Value() == vbUnchecked ? vbChecked : vbUnchecked);
}

}  // namespace

Frm5a::Frm5a() : Form("Frm5a", 6450, 4380)
{
    SetCaption(szWizardTitle);
    Label1.SetCaption("Check the appropriate options:");
    Label1.Move(2040, 180, 4215, 255);
    Frame1.SetCaption("Options");
    Frame1.Move(2040, 540, 4275, 2820);
    // Check i and label i share a row. The rows stand 660 apart from 840, at 840, 1500, 2160 and
    // 2820, with the box at 2160 and its description at 2520.
    CheckBox* rgpChecks[] = {&Check1, &Check2, &Check3, &Check4};
    Label* rgpLabels[] = {&Label2, &Label3, &Label4, &Label5};
    for (int i = 0; i < 4; ++i) {
        rgpChecks[i]->Move(2160, 840 + 660 * i, 255, 255);
        rgpLabels[i]->Move(2520, 840 + 660 * i, 3675, 615);
    }
    // The captions follow the row order, so Label2 describes Check1 and so on, through Label5
    // describing Check4.
    Label2.SetCaption("automatically creates a postoffice, if it encounters a transaction for an unknown postoffice.");
    Label3.SetCaption(
        "deletes all the addresses of the default type selected previously, before importing any new addresses.");
    Label4.SetCaption("displays detailed logging information on the screen as it is being processed.");
    Label5.SetCaption("creates IMPORT.LOG (LOG subdir) containing all the error messages for failed transactions.");
    cmdBack.SetCaption("< &Back");
    cmdBack.Move(2700, 3780, 1095, 375);
    cmdNext.SetCaption("Next >");
    cmdNext.SetDefault(TRUE);
    cmdNext.Move(3840, 3780, 1095, 375);
    cmdCancel.SetCaption("Cancel");
    cmdCancel.SetCancel(TRUE);
    cmdCancel.Move(5100, 3780, 1215, 375);
    Frame2.Move(120, 3480, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1695, 3255);

    Label2.Click = [this] { Label2_Click(); };
    Label3.Click = [this] { Label3_Click(); };
    Label4.Click = [this] { Label4_Click(); };
    Label5.Click = [this] { Label5_Click(); };
    cmdNext.Click = [this] { cmdNext_Click(); };
    cmdBack.Click = [this] { cmdBack_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
}

// Label2 to Label5 toggle Check1 to Check4, each label one ahead of its box in number.
void Frm5a::Label2_Click()
{
    ToggleCheck(Check1);
}

void Frm5a::Label3_Click()
{
    ToggleCheck(Check2);
}

void Frm5a::Label4_Click()
{
    ToggleCheck(Check3);
}

void Frm5a::Label5_Click()
{
    ToggleCheck(Check4);
}

void Frm5a::cmdNext_Click()
{
    // Page 8 opens with its Next disabled.
    SwitchForm(*this, frm6());
    frm6().cmdNext.SetEnabled(FALSE);
}

void Frm5a::cmdBack_Click()
{
    SwitchForm(*this, frm5());
}

void Frm5a::cmdCancel_Click()
{
    EndProgram();
}
