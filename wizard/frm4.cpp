// Page 4, the name page: every row of the export file in the first list; the names moved
// to the second list are the ones exported.
#include "frm4.h"

#include "frm2.h"
#include "frm3.h"
#include "frm4a.h"
#include "mod_shared.h"
#include "wizard_forms.h"

Frm4::Frm4() : Form("frm4", 6450, 4410)
{
    SetCaption(szWizardTitle);
    cmdback.SetCaption("< &Back");
    cmdback.Move(2700, 3840, 1095, 375);
    cmdnext.SetCaption("Next >");
    cmdnext.SetDefault(TRUE);
    cmdnext.Move(3840, 3840, 1095, 375);
    cmdcancel.SetCaption("Cancel");
    cmdcancel.SetCancel(TRUE);
    cmdcancel.Move(5100, 3840, 1215, 375);
    cmdaddmailbox[0].SetCaption("&Add");
    cmdaddmailbox[0].Move(2760, 720, 1035, 375);
    cmdaddmailbox[1].SetCaption("&Remove");
    cmdaddmailbox[1].Move(2760, 1200, 1035, 375);
    // cmdall and Option1 hold pointers, hence the arrow. Index 0 is still the Add All button and
    // the Aliases choice.
    cmdall[0]->SetCaption("A&dd All");
    cmdall[0]->Move(2760, 2100, 1035, 375);
    cmdall[1]->SetCaption("R&emove All");
    cmdall[1]->Move(2760, 2580, 1035, 375);
    Label1.SetCaption("Select the names from the Microsoft Exchange CSV file to be exported.");
    Label1.Move(840, 180, 5115, 435);
    Frame1.Move(120, 3540, 6195, 75);
    Frame2.SetCaption("View");
    Frame2.Move(360, 3000, 3435, 495);
    Option1[0]->SetCaption("Aliases Names");
    Option1[0]->Move(300, 180, 1455, 255);
    Option1[1]->SetCaption("Display Names");
    Option1[1]->Move(1860, 180, 1455, 255);
    ListView1.Move(360, 720, 2175, 2175);
    ListView2.Move(4020, 720, 2115, 2175);
    Image1.SetPicture(szProgramIcon, IDI_PROGRAM);
    Image1.Move(180, 180, 480, 480);
    // Both lists share these three images, so an icon index means the same in either list when an
    // item is moved.
    ImageList1.AddImage("i1", "a globe", IDI_GLOBE);
    ImageList1.AddImage("i2", "two people", IDI_PEOPLE);
    ImageList1.AddImage("i3", "a tray with a letter", IDI_TRAY);
    ListView1.SetSmallIcons(&ImageList1);
    ListView2.SetSmallIcons(&ImageList1);
    // Only the second list is switched to small icons; the first keeps its default view.
    ListView2.SetView(lvwSmallIcon);
    Timer2.SetInterval(50);

    for (int i = 0; i < 2; ++i) {
        // i is captured by value, so each button reports its own index. The option buttons get the
        // index from the click itself.
        cmdaddmailbox[i].Click = [this, i] { cmdaddmailbox_Click(i); };
        cmdall[i]->Click = [this, i] { cmdall_Click(i); };
        Option1[i]->Click = [this](int index) { Option1_Click(index); };
    }
    ListView1.DblClick = [this] { ListView1_DblClick(); };
    ListView2.DblClick = [this] { ListView2_DblClick(); };
    Timer2.Tick = [this] { Timer2_Timer(); };
    cmdback.Click = [this] { cmdback_Click(); };
    cmdnext.Click = [this] { cmdnext_Click(); };
    cmdcancel.Click = [this] { cmdcancel_Click(); };
}

void Frm4::cmdaddmailbox_Click(int index)
{
    // Index 0 moves the selected names from the full list to the export list, and index 1 moves
    // them back.
    if (index == 0) MoveSelectedItems(ListView1, ListView2);
    else MoveSelectedItems(ListView2, ListView1);
}

void Frm4::cmdall_Click(int index)
{
    if (index == 0) MoveAllItems(ListView1, ListView2);
    else MoveAllItems(ListView2, ListView1);
}

void Frm4::ListView1_DblClick()
{
    // A double-click acts as Add or Remove on the selection, then redraws the list that was
    // double-clicked.
    cmdaddmailbox_Click(0);
    ListView1.Refresh();
}

void Frm4::ListView2_DblClick()
{
    cmdaddmailbox_Click(1);
    ListView2.Refresh();
}

void Frm4::Option1_Click(int index)
{
    // Index 0 is Aliases Names and 1 is Display Names, matching the captions set in the
    // constructor.
    SetListCaptions(static_cast<int16_t>(index));
}

void Frm4::Timer2_Timer()
{
    // Polled on each tick. Next and Remove need a name in the export list, and Add needs one left
    // in the full list.
    cmdnext.SetEnabled(ListView2.Count() > 0);
    cmdaddmailbox[1].SetEnabled(ListView2.Count() > 0);
    cmdaddmailbox[0].SetEnabled(ListView1.Count() > 0);
}

void Frm4::cmdback_Click()
{
    // ResetNameLists is called after the switch to page 3, whose Next reads the file into the
    // lists again.
    SwitchForm(*this, frm3());
    ResetNameLists();
}

void Frm4::cmdnext_Click()
{
    SwitchForm(*this, frm4a());
    // Page 5 opens on its first choice, and its heading names page 2's output path as it stands at
    // this click.
    frm4a().Option1[0].SetValue(TRUE);
    frm4a().Label1.SetCaption("Congratulations! You have created the " + frm2().txtoutputfile.Text() +
                              " file. Choose an option in order to continue.");
}

void Frm4::cmdcancel_Click()
{
    EndProgram();
}
