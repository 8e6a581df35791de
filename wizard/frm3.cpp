// Page 3, the address-type page. Its Next, the reader, lives with the export file's
// format in export_file_reader.cpp.
#include "frm3.h"

#include "frm2.h"
#include "mod_shared.h"
#include "wizard_forms.h"

// Page 2's Next selects Option1[0] each time this page is reached, so PCM is the starting choice.
Frm3::Frm3() : Form("frm3", 6465, 4410)
{
    SetCaption(szWizardTitle);
    Command1.SetCaption("< &Back");
    Command1.Move(2700, 3840, 1095, 375);
    cmdnext.SetCaption(" Next >");
    cmdnext.SetDefault(TRUE);
    cmdnext.Move(3840, 3840, 1095, 375);
    cmdcancel.SetCaption("Cancel");
    cmdcancel.SetCancel(TRUE);
    cmdcancel.Move(5100, 3840, 1215, 375);
    Label1.SetCaption("Select the default address type to be exported.");
    Label1.Move(2160, 180, 3855, 495);
    Frame2.SetCaption("Options");
    Frame2.Move(2100, 1080, 4215, 1875);
    Option1[0].SetCaption(" PCM (MSMail addresses from external postoffices)");
    Option1[0].Move(120, 300, 3915, 315);
    Option1[1].SetCaption(" X400");
    Option1[1].Move(120, 780, 1815, 315);
    Option1[2].SetCaption("SMTP");
    Option1[2].Move(120, 1260, 1755, 315);
    Frame1.Move(120, 3540, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1755, 3255);

    // Next fills the run record and page 4's name lists from the export file.
    cmdnext.Click = [this] { cmdnext_Click(); };
    Command1.Click = [this] { Command1_Click(); };
    cmdcancel.Click = [this] { cmdcancel_Click(); };
}

void Frm3::Command1_Click()
{
    // Going back leaves the reader's fields on this form as they are, and they carry over to the
    // next read.
    SwitchForm(*this, frm2());
}

void Frm3::cmdcancel_Click()
{
    EndProgram();
}
