// Page 2, the file page: the export file to read and the import file to write, both
// remembered in the settings store for the next run.
#include "frm2.h"

#include "frm3.h"
#include "frmmain.h"
#include "mod_shared.h"
#include "simhost/forms_files.h"
#include "simhost/message_box.h"
#include "wizard_forms.h"

namespace {

// Both paths are stored under this application name and section, with the keys InputFile and
// OutputFile; Next writes them and Form_Load reads them back.
constexpr char szSettingsApp[] = "DORVAN";
constexpr char szSettingsSection[] = "Options";
// Used only when the output box is still empty after the stored value has been read.
constexpr char szDefaultOutputFile[] = "C:\\dorvan.csv";

}  // namespace

// Next starts disabled; Timer1 enables it once both path boxes hold text.
Frm2::Frm2() : Form("frm2", 6450, 4395)
{
    SetCaption(szWizardTitle);
    txtinputfile.Move(2220, 780, 3855, 315);
    cmdBack.SetCaption("< &Back");
    cmdBack.Move(2700, 3840, 1095, 375);
    cmdNext.SetCaption("Next >");
    cmdNext.SetDefault(TRUE);
    cmdNext.Move(3840, 3840, 1095, 375);
    cmdNext.SetEnabled(FALSE);
    cmdcancel.SetCaption("Cancel");
    cmdcancel.SetCancel(TRUE);
    cmdcancel.Move(5100, 3840, 1215, 375);
    Label1.SetCaption("Enter the name or Browse for the Microsoft Exchange CSV export file.");
    Label1.Move(2280, 180, 3795, 435);
    cmdbrowse.SetCaption("B&rowse...");
    cmdbrowse.Move(2280, 1260, 1215, 375);
    Frame1.Move(120, 3540, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1755, 3255);
    Command1.SetCaption("Browse...");
    Command1.Move(2280, 2880, 1215, 375);
    txtoutputfile.Move(2220, 2400, 3855, 315);
    Label2.SetCaption("Enter a destination file name or Browse for a previously created file.");
    Label2.Move(2280, 1920, 3795, 435);
    Timer1.SetInterval(50);

    OnLoad = [this] { Form_Load(); };
    Timer1.Tick = [this] { Timer1_Timer(); };
    txtinputfile.LostFocus = [this] { txtinputfile_LostFocus(); };
    cmdbrowse.Click = [this] { cmdbrowse_Click(); };
    Command1.Click = [this] { Command1_Click(); };
    cmdNext.Click = [this] { cmdNext_Click(); };
    cmdBack.Click = [this] { cmdBack_Click(); };
    cmdcancel.Click = [this] { cmdcancel_Click(); };
}

void Frm2::Form_Load()
{
    CenterForm(*this);
    // The box's current text is the fallback, so with nothing stored each box keeps what it
    // already holds.
    txtinputfile.SetText(GetSetting(szSettingsApp, szSettingsSection, "InputFile", txtinputfile.Text()));
    txtoutputfile.SetText(GetSetting(szSettingsApp, szSettingsSection, "OutputFile", txtoutputfile.Text()));
    if (txtoutputfile.Text().empty()) txtoutputfile.SetText(szDefaultOutputFile);
}

void Frm2::Timer1_Timer()
{
    // Runs on every tick, so Next follows the two boxes as they are typed in. Whether the input
    // file exists is checked again on Next.
    cmdNext.SetEnabled(!txtinputfile.Text().empty() && !txtoutputfile.Text().empty());
}

void Frm2::txtinputfile_LostFocus()
{
    // Disabling here lasts only until the next tick of Timer1 finds both boxes filled again.
    if (!FFileExists(txtinputfile.Text())) cmdNext.SetEnabled(FALSE);
}

void Frm2::cmdbrowse_Click()
{
    SetBrowseDirectory(txtinputfile, dlgcommon);
    dlgcommon.Filter = "Text Files (*.csv)|*.csv|All Files (*.*)|*.*";
    dlgcommon.DialogTitle = "Select Input File";
    dlgcommon.ShowOpen();
    // An empty FileName leaves the typed path in place; focus moves on to the output box either
    // way.
    if (!dlgcommon.FileName.empty()) txtinputfile.SetText(dlgcommon.FileName);
    txtoutputfile.SetFocus();
}

void Frm2::Command1_Click()
{
    SetBrowseDirectory(txtoutputfile, dlgCommon2);
    // Only .csv files are offered, and a chosen name without that ending gets it added below.
    dlgCommon2.Filter = "Text Files (*.csv)|*.csv|";
    dlgCommon2.DialogTitle = "Output File";
    dlgCommon2.ShowOpen();
    const std::string& szName = dlgCommon2.FileName;
    if (szName.empty()) return;
    // Only an exact .csv or .CSV ending is kept. So out.Csv becomes out.Csv.csv, and a name under
    // four characters is compared whole, so a.c becomes a.c.csv.
    std::string szEnd = szName.size() >= 4 ? szName.substr(szName.size() - 4) : szName;
    txtoutputfile.SetText(szEnd == ".csv" || szEnd == ".CSV" ? szName : szName + ".csv");
}

void Frm2::cmdNext_Click()
{
    // The input file must exist before anything else is checked or saved.
    if (!FFileExists(txtinputfile.Text())) {
        MsgBox("     Invalid file name.", MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
        HighlightText(txtinputfile);
        return;
    }
    if (SameFile(txtinputfile.Text(), txtoutputfile.Text())) {
        // Writing the import file there would destroy the export file it is made from.
        MsgBox("The import file " + txtoutputfile.Text() + " and the export file " + txtinputfile.Text() +
                   " are the same file. Choose another import file, so that the export file is not overwritten.",
               MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
        HighlightText(txtoutputfile);
        return;
    }
    // Reached only when both checks pass, so a refused path is never remembered.
    SaveSetting(szSettingsApp, szSettingsSection, "InputFile", txtinputfile.Text());
    SaveSetting(szSettingsApp, szSettingsSection, "OutputFile", txtoutputfile.Text());
    SwitchForm(*this, frm3());
    // Each arrival on page 3 starts with the PCM choice selected, whatever was chosen before.
    frm3().Option1[0].SetValue(TRUE);
}

void Frm2::cmdBack_Click()
{
    SwitchForm(*this, frmmain());
}

void Frm2::cmdcancel_Click()
{
    EndProgram();
}
