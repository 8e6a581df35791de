// The routines that the wizard's pages share, and the wizard's one run record.
// Everything here runs on the wizard's one thread, inside the pages' event handlers.
#include "mod_shared.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "export_run.h"
#include "frm3.h"
#include "frm4.h"
#include "simhost/forms_files.h"
#include "simhost/message_box.h"
#include "wizard_forms.h"

ExportRun g_exportRun;

void SwitchForm(Form& from, Form& to)
{
    from.Hide();
    CenterForm(to);
    to.Show();
}

void CenterForm(Form& form)
{
    form.SetLeft(static_cast<float>(ScreenWidth() - form.Width()) / 2);
    form.SetTop(static_cast<float>(ScreenHeight() - form.Height()) / 2);
}

void HighlightText(TextBox& textBox)
{
    textBox.SetFocus();
    textBox.SetSelStart(0);
    textBox.SetSelLength(static_cast<LONG>(textBox.Text().size()));
}

std::string GetPathPart(const std::string& path)
{
    // Positions count from 1, as in the scan this mirrors: p stops as soon as it reaches
    // the length, which is why a final "\\" pair loses its last backslash.
    std::size_t p = 1;
    if (!path.empty()) {
        while (p < path.size()) {
            std::size_t k = path.find('\\', p - 1);
            if (k == std::string::npos) break;
            p = k + 2;
        }
    }
    return path.substr(0, p - 1);
}

std::string GetAddressOfType(const std::string& addressList, int16_t kind)
{
    static constexpr std::string_view rgszTypes[] = {"MS", "X400", "SMTP"};
    if (kind < 0 || kind > 2) return "";
    std::vector<std::string_view> entries;
    std::string_view rest(addressList);
    for (std::size_t ich; (ich = rest.find('%')) != std::string_view::npos; rest.remove_prefix(ich + 1))
        entries.push_back(rest.substr(0, ich));
    entries.push_back(rest);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::size_t ichColon = it->find(':');
        if (ichColon != std::string_view::npos && it->substr(0, ichColon) == rgszTypes[kind])
            return std::string(it->substr(ichColon + 1));
    }
    return "";
}

void MoveSelectedItems(ListView& source, ListView& target)
{
    for (int i = 1; i <= source.Count(); ++i) {
        const ListItem& item = source.Item(i);
        if (item.Selected) target.Add(item.Key, item.Text, item.SmallIcon);
    }
    // Downward, so that removing an item keeps the positions still to be looked at.
    for (int i = source.Count(); i >= 1; --i)
        if (source.Item(i).Selected) source.Remove(i);
}

void MoveAllItems(ListView& source, ListView& target)
{
    for (int i = 1; i <= source.Count(); ++i) {
        const ListItem& item = source.Item(i);
        target.Add(item.Key, item.Text, item.SmallIcon);
    }
    source.Clear();
}

namespace {

// The number in an item's key is the row it stands for: "a12" is row 12.
std::size_t IRowOfItem(const ListItem& item)
{
    return std::stoul(item.Key.substr(1));
}

}  // namespace

void SetListCaptions(int16_t mode)
{
    const std::vector<std::string>* prgszTexts = nullptr;
    if (mode == 0) prgszTexts = &g_exportRun.Aliases;
    else if (mode == 1) prgszTexts = &g_exportRun.DisplayNames;
    else return;
    for (ListView* pList : {&frm4().ListView1, &frm4().ListView2}) {
        for (int i = 1; i <= pList->Count(); ++i) {
            ListItem& item = pList->Item(i);
            item.Text = (*prgszTexts)[IRowOfItem(item)];
        }
    }
}

namespace {

// A chosen item names its row by its key, so two rows with the same alias each give
// their own line. The row's record is its alias, ":" and the address, and the alias may
// itself hold a ":".
int WriteImportLines(const std::vector<std::string>& rgszRecords, const std::string& szPrefix)
{
    ListView& chosen = frm4().ListView2;
    for (int i = chosen.Count(); i >= 1; --i) {
        const std::size_t n = IRowOfItem(chosen.Item(i));
        if (n < 1 || n > static_cast<std::size_t>(g_exportRun.AddressCount) || n >= rgszRecords.size()) continue;
        const std::string& szRecord = rgszRecords[n];
        const std::string szAddress = szRecord.substr(std::min(szRecord.size(), g_exportRun.Aliases[n].size() + 1));
        std::string szLine = "A " + g_exportRun.DisplayNames[n] + "\t" + szPrefix + szAddress;
        if (int err = PrintLine(g_exportRun.OutputFileNumber, szLine); err != 0) return err;
    }
    return 0;
}

// The export file may have been saved anew since it was read, as an editor saves (a new
// file renamed over the old one): the file now at the export path is opened as well, under
// the number after the run's two, so that the import file's open refuses it like the file
// read. A path that names no readable file leaves nothing to guard.
int OpenImportFile()
{
    const int nGuard = g_exportRun.OutputFileNumber + 1;
    const bool fGuarded = OpenForInput(nGuard, g_exportRun.InputPath) == 0;
    int err = OpenForOutput(g_exportRun.OutputFileNumber, g_exportRun.OutputPath);
    if (fGuarded) CloseFile(nGuard);
    return err;
}

}  // namespace

int WriteImportFile()
{
    SetListCaptions(0);
    // While the export file is open, the runtime refuses it as the import file whatever
    // link leads there, before anything in it is emptied.
    int err = OpenImportFile();
    if (err == 0) {
        Frm3& page = frm3();
        if (page.Option1[0].Value()) err = WriteImportLines(g_exportRun.PcmAddresses, "PCM:");
        else if (page.Option1[1].Value()) err = WriteImportLines(g_exportRun.X400Addresses, "X400:");
        else if (page.Option1[2].Value()) err = WriteImportLines(g_exportRun.SmtpAddresses, "SMTP:");
    }
    // The import file is closed on every path, so that a later call can open it again. The
    // export file stays open until the next read or the program's end: every later write
    // (Done after a cancelled mail, a retry) is checked against it in the same way.
    CloseFile(g_exportRun.OutputFileNumber);
    return err;
}

void ShowImportFileError(int error)
{
    std::string szReason;
    if (error == errPathNotFound) szReason = "Its folder does not exist.";
    else if (error == errFileAlreadyOpen) szReason = "It is the export file itself, which must not be overwritten.";
    else if (error == errPathFileAccess) szReason = "The path names a folder, or the file cannot be written.";
    else szReason = "Error " + std::to_string(error) + ".";
    MsgBox("The import file " + g_exportRun.OutputPath + " could not be created or written. " + szReason +
               " Nothing was exported.",
           MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
}

void ResetNameLists()
{
    frm4().ListView1.Clear();
    frm4().ListView2.Clear();
    g_exportRun.AliasCount = 0;
    g_exportRun.AddressCount = 0;
    g_exportRun.DisplayNameCount = 0;
    g_exportRun.FieldCount = 0;
}

void SetBrowseDirectory(TextBox& box, CommonDialog& dialog)
{
    if (box.Text().empty()) dialog.InitDir = CurDir();
    else if (!FFileExists(box.Text())) box.SetText("");
    else dialog.InitDir = GetPathPart(box.Text());
}

BOOL FFileExists(const std::string& path)
{
    return FileExists(path);
}
