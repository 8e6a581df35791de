// Page 5, the what-next page: finish by hand (Done), mail the import file, or go on to
// the IMPORT.EXE pages.
#include "frm4a.h"

#include "frm2.h"
#include "frm4.h"
#include "frm5.h"
#include "mod_shared.h"
#include "simhost/message_box.h"
#include "wizard_forms.h"

namespace {

// Shown by both ways of finishing: Done, and declining to mail another file.
constexpr char szCompleted[] = "      Process Completed Successfully!";

// Three mail error codes get a reason of their own and any other code gets the general one. The
// code is always appended, so a failed sign-on reads "...: the sign-on failed (mail system error
// err)."
std::string MailFailureText(int err)
{
    std::string szWhat = err == mapErrLoginFail           ? "the sign-on failed"
                         : err == mapErrInvalidSession     ? "no mail session was signed on"
                         : err == mapErrAttachmentNotFound ? "the import file to attach was not found"
                                                           : "the mail system failed";
    return "The import file could not be mailed: " + szWhat + " (mail system error " + std::to_string(err) + ").";
}

}  // namespace

Frm4a::Frm4a() : Form("frm4a", 6465, 4425)
{
    SetCaption(szWizardTitle);
    Label1.Move(2100, 180, 4215, 855);
    Frame2.SetCaption("Options");
    Frame2.Move(2100, 1080, 4215, 2295);
    // The buttons stand 720 apart from 300 inside Frame2, whose top is 1080, so they sit at 1380,
    // 2100 and 2820, level with Label2, Label4 and Label3. Choice 0 is Done, 1 is mail and 2 is
    // IMPORT.EXE.
    for (int i = 0; i < 3; ++i) {
        Option1[i].Move(120, 300 + 720 * i, 255, 255);
        Option1[i].Click = [this](int index) { Option1_Click(index); };
    }
    Label2.SetCaption("To import this file manually and exit, click &Done.");
    Label2.Move(2580, 1380, 3615, 615);
    Label4.SetCaption("To send this file as a message attachment using Microsoft Exchange, click &Next >.");
    Label4.Move(2580, 2100, 3615, 615);
    Label3.SetCaption("To continue the process and import the file automatically, click &Next >.");
    Label3.Move(2580, 2820, 3615, 615);
    cmdBack.SetCaption("< &Back");
    cmdBack.Move(2580, 3840, 1095, 375);
    cmdNext.SetCaption("&Next >");
    cmdNext.SetDefault(TRUE);
    cmdNext.Move(3720, 3840, 1095, 375);
    cmdCancel.SetCaption("Cancel");
    // Not the cancel button: as Done it writes the import file, which Escape must never do.
    cmdCancel.Move(4980, 3840, 1215, 375);
    Frame1.Move(0, 3540, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1755, 3255);

    Label2.Click = [this] { Label2_Click(); };
    Label4.Click = [this] { Label4_Click(); };
    Label3.Click = [this] { Label3_Click(); };
    cmdBack.Click = [this] { cmdBack_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
    cmdNext.Click = [this] { cmdNext_Click(); };
}

// Each description label selects the choice beside it.
void Frm4a::Label2_Click()
{
    Option1[0].SetValue(TRUE);
}

void Frm4a::Label4_Click()
{
    Option1[1].SetValue(TRUE);
}

void Frm4a::Label3_Click()
{
    Option1[2].SetValue(TRUE);
}

void Frm4a::Option1_Click(int index)
{
    // Done finishes through the third button, so Next is enabled only for mail or IMPORT.EXE, and
    // the third button is relabelled to match.
    cmdNext.SetEnabled(index != 0);
    cmdCancel.SetCaption(index == 0 ? "&Done" : "Cancel");
}

void Frm4a::cmdBack_Click()
{
    SwitchForm(*this, frm4());
}

void Frm4a::cmdCancel_Click()
{
    // Unless Done is chosen, the button is Cancel and ends the program.
    if (!Option1[0].Value()) EndProgram();
    // A failed write keeps the page open, so the user can go back and change the output path.
    if (int err = WriteImportFile(); err != 0) {
        ShowImportFileError(err);
        return;
    }
    MsgBox(szCompleted, MB_OK, szWizardTitle);
    EndProgram();
}

void Frm4a::cmdNext_Click()
{
    // The page is hidden first; SendImportFile shows it again when the write or the mail fails.
    Hide();
    if (Option1[1].Value()) {
        SendImportFile();
    } else if (Option1[2].Value()) {
        SwitchForm(*this, frm5());
        frm5().cmdNext.SetEnabled(FALSE);
        // The drive box is preset to m only the first time, so a letter picked later survives
        // going back and forward.
        if (!DriveDefaultSet) {
            frm5().Combo1.SetText("m");
            DriveDefaultSet = TRUE;
        }
    }
}

// The mail stops at the first step that fails; only a mail that was sent goes on to the
// question and the success text.
void Frm4a::SendImportFile()
{
    SetMousePointer(vbHourglass);
    // The import file is written before sign-on, so the attachment path names the file just
    // written.
    if (int err = WriteImportFile(); err != 0) {
        // A mail without its file would end in the success text below.
        SetMousePointer(vbDefault);
        ShowImportFileError(err);
        Show();
        return;
    }
    MapiSession1.DownloadMail = TRUE;
    // Any non-zero sign-on result skips building the message and reaches the error handling below
    // with the sign-on's code.
    int err = MapiSession1.SignOn();
    if (err == 0) {
        MAPIMessages1.SessionID = MapiSession1.SessionID();
        MAPIMessages1.MsgIndex = -1;
        MAPIMessages1.MsgNoteText = " ";
        MAPIMessages1.MsgSubject = "DORVAN Utility";
        MAPIMessages1.SetAttachmentIndex(0);
        // The note is one space, so the position works out to 1 - 1 = 0, placing the attachment at
        // the note's only character.
        MAPIMessages1.SetAttachmentPosition(static_cast<LONG>(MAPIMessages1.MsgNoteText.size()) - 1);
        MAPIMessages1.SetAttachmentPathName(frm2().txtoutputfile.Text());
        // The hourglass is removed before Send, whose result may be the user's cancel handled
        // below.
        SetMousePointer(vbDefault);
        err = MAPIMessages1.Send(TRUE);
    }
    if (err != 0) {
        SetMousePointer(vbDefault);
        // A cancel by the user is reported as information, and any other code is reported through
        // MailFailureText. Both cases show the page again.
        if (err == mapErrUserAbort) MsgBox("Sending attachment canceled.", MB_OK | MB_ICONASTERISK, szWizardTitle);
        else MsgBox(MailFailureText(err), MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
        Show();
        return;
    }
    // Yes goes back to page 2 with the lists reset, so another export file can be read and mailed.
    int answer = MsgBox("Do you want to send another file ?", MB_YESNO | MB_ICONQUESTION, szWizardTitle);
    DoEvents();
    if (answer == IDNO) {
        MsgBox(szCompleted, MB_OK, szWizardTitle);
        EndProgram();
    }
    ResetNameLists();
    SwitchForm(*this, frm2());
}
