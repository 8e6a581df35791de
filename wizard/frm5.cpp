// Page 6: where IMPORT.EXE is and the drive of the postoffice's maildata directory.
#include "frm5.h"

#include "frm4a.h"
#include "frm5a.h"
#include "mod_shared.h"
#include "simhost/forms_files.h"
#include "simhost/message_box.h"
#include "wizard_forms.h"

Frm5::Frm5() : Form("frm5", 6465, 4410)
{
    SetCaption(szWizardTitle);
    Label1.SetCaption("Type the location and name or click Browse to search for the MS MAIL IMPORT.EXE file.");
    Label1.Move(2160, 180, 4095, 615);
    Label2.SetCaption("Command line:");
    Label2.Move(2160, 900, 4095, 255);
    txtimportfile.Move(2160, 1200, 4095, 315);
    cmdBrowse.SetCaption("B&rowse...");
    cmdBrowse.Move(2160, 1620, 1215, 375);
    Label3.SetCaption("Select the drive letter indicating the location of the MS Mail postoffice maildata directory.");
    Label3.Move(2160, 2160, 4095, 615);
    // The drive list holds the 26 letters A to Z. Page 5 sets its text to m the first time it
    // leads here.
    for (char chDrive = 'A'; chDrive <= 'Z'; ++chDrive) Combo1.AddItem(std::string(1, chDrive));
    Combo1.Move(2160, 2880, 735, 315);
    // Timer1 only keeps Next in step with whether the path box is empty; the file itself is
    // checked on Next.
    Timer1.SetInterval(50);
    cmdBack.SetCaption("< &Back");
    cmdBack.Move(2700, 3840, 1095, 375);
    cmdNext.SetCaption("Next >");
    cmdNext.SetDefault(TRUE);
    cmdNext.Move(3840, 3840, 1095, 375);
    cmdCancel.SetCaption("Cancel");
    cmdCancel.SetCancel(TRUE);
    cmdCancel.Move(5100, 3840, 1215, 375);
    Frame1.Move(120, 3540, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1755, 3255);

    Timer1.Tick = [this] { Timer1_Timer(); };
    cmdNext.Click = [this] { cmdNext_Click(); };
    cmdBrowse.Click = [this] { cmdBrowse_Click(); };
    cmdBack.Click = [this] { cmdBack_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void Frm5::Timer1_Timer()
{
    cmdNext.SetEnabled(!txtimportfile.Text().empty());
}

void Frm5::cmdNext_Click()
{
    // A path that does not name an existing file keeps the user on this page with the text
    // highlighted.
    if (!FFileExists(txtimportfile.Text())) {
        MsgBox("     Invalid file name.", MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
        HighlightText(txtimportfile);
        return;
    }
    // A program named without a folder is never looked for in the current directory, so a
    // name found there would not start on Finish: the page keeps the full path it checked.
    txtimportfile.SetText(FullPath(txtimportfile.Text()));
    SwitchForm(*this, frm5a());
}

void Frm5::cmdBrowse_Click()
{
    SetBrowseDirectory(txtimportfile, dlgcommon);
    // The filter offers only files named import.exe.
    dlgcommon.Filter = "(Import.exe)|import.exe|";
    dlgcommon.DialogTitle = "Select Input File";
    dlgcommon.ShowOpen();
    // An empty FileName keeps the typed path.
    if (!dlgcommon.FileName.empty()) txtimportfile.SetText(dlgcommon.FileName);
}

void Frm5::cmdBack_Click()
{
    SwitchForm(*this, frm4a());
}

void Frm5::cmdCancel_Click()
{
    EndProgram();
}
