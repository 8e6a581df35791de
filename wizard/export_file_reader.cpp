// The export file reader, the address-type page's Next: it finds the four columns it
// needs, checks the file's layout, and fills the run record and the name page's list.
// Every row is checked in a first pass, so that a file that breaks the layout anywhere
// is refused before a single row is stored.
#include <algorithm>
#include <array>
#include <limits>

#include "export_row.h"
#include "export_run.h"
#include "frm2.h"
#include "frm3.h"
#include "frm3_5.h"
#include "frm4.h"
#include "mod_shared.h"
#include "simhost/forms_files.h"
#include "simhost/message_box.h"
#include "wizard_forms.h"

namespace {

constexpr std::array<const char*, 4> rgszColumnNames = {"Obj-Class", "Display Name", "Alias Name", "E-mail Addresses"};

BOOL FKnownClass(const std::string& szField)
{
    return szField == "Mailbox" || szField == "dl" || szField == "Remote";
}

constexpr char szHeaderRefusal[] =
    "The export file cannot be used: its first row must name each of the columns \"Obj-Class\", "
    "\"Display Name\", \"Alias Name\" and \"E-mail Addresses\" exactly once.";
constexpr char szFirstRowRefusal[] =
    "The export file cannot be used: the row after the column names must be a directory object of "
    "class \"Mailbox\", \"dl\" or \"Remote\".";
constexpr char szColumnOrderRefusal[] =
    "The export file cannot be used: the column \"Alias Name\" must come before \"E-mail Addresses\".";
constexpr char szTooManyFieldsRefusal[] = "The export file cannot be used: it holds more than 32767 fields.";
constexpr char szEmptyRefusal[] = "The export file cannot be used: it is empty.";

std::string CannotReadRefusal()
{
    return "The export file " + g_exportRun.InputPath + " cannot be opened or read.";
}

std::string RowWidthRefusal(LONG iRow, std::size_t cFields, LONG cHeaderFields)
{
    return "The export file cannot be used: row " + std::to_string(iRow) + " has " + std::to_string(cFields) +
           (cFields == 1 ? " field" : " fields") + ", but the row of column names has " +
           std::to_string(cHeaderFields) + ".";
}

// A tab or a line end would reach the import file inside a line and start a field or a
// line of IMPORT.EXE's own.
std::string LineBreakRefusal(LONG iRow, const char* szColumnName)
{
    return "The export file cannot be used: the \"" + std::string(szColumnName) + "\" field of row " +
           std::to_string(iRow) + " holds a tab or a line break, which the import file cannot carry.";
}

// Grows the array to hold element n, keeping what it holds, and stores the row's value.
void StoreElement(std::vector<std::string>& rgsz, int16_t n, const std::string& sz)
{
    if (rgsz.size() < static_cast<std::size_t>(n) + 1) rgsz.resize(static_cast<std::size_t>(n) + 1);
    rgsz[0] = " : ";
    rgsz[n] = sz;
}

}  // namespace

void Frm3::cmdnext_Click()
{
    FirstClassSeen = FALSE;
    HeaderCount = 0;
    ObjClassColumn = DisplayNameColumn = AliasNameColumn = AddressesColumn = 0;
    // A read left by Back from the name page still holds its file; each read opens its own.
    CloseFile(g_exportRun.InputFileNumber);

    Frm3_5& progress = frm3_5();
    progress.ProgressBar1.SetValue(0);
    CenterForm(progress);
    progress.Show();
    progress.Label2.SetCaption("Input File: " + frm2().txtinputfile.Text());
    progress.Label1.SetCaption("Processing... ");
    progress.Refresh();

    g_exportRun.InputFileNumber = static_cast<int16_t>(FreeFile());
    g_exportRun.OutputFileNumber = static_cast<int16_t>(g_exportRun.InputFileNumber + 1);
    g_exportRun.InputPath = frm2().txtinputfile.Text();
    g_exportRun.OutputPath = frm2().txtoutputfile.Text();

    if (std::string szRefusal = ReadExportFile(); !szRefusal.empty()) {
        RefuseExportFile(szRefusal);
        return;
    }

    progress.Label1.SetCaption("Complete");
    progress.Refresh();
    Hide();
    SwitchForm(progress, frm4());
    frm4().cmdnext.SetEnabled(FALSE);
    frm4().Option1[1]->SetValue(TRUE);
}

std::string Frm3::ReadExportFile()
{
    const int fileNumber = g_exportRun.InputFileNumber;
    if (OpenForInput(fileNumber, g_exportRun.InputPath) != 0) return CannotReadRefusal();
    if (std::string szRefusal = CountFields(); !szRefusal.empty()) return szRefusal;

    CloseFile(fileNumber);
    if (OpenForInput(fileNumber, g_exportRun.InputPath) != 0) return CannotReadRefusal();
    RowWidth = FirstClassField - ObjClassColumn;
    frm3_5().ProgressBar1.SetRange(0, g_exportRun.FieldCount);
    frm3_5().ProgressBar1.SetValue(0);
    g_exportRun.FieldCount = 0;
    return ReadRows();
}

// The first pass: finds the four columns and the first class value after them, counts
// every field of the file for the progress bar, and checks every row.
std::string Frm3::CountFields()
{
    const int fileNumber = g_exportRun.InputFileNumber;
    LONG* rgpColumns[] = {&ObjClassColumn, &DisplayNameColumn, &AliasNameColumn, &AddressesColumn};
    if (EndOfFile(fileNumber)) return szEmptyRefusal;
    std::vector<std::string> rgszFields;
    // Blank lines after the last row are passed over, as an editor leaves them; one that a
    // row follows is a row without fields.
    LONG iFirstBlankRow = 0;
    for (LONG iRow = 1; !EndOfFile(fileNumber); ++iRow) {
        if (std::string szRefusal = ReadRow(iRow, rgszFields); !szRefusal.empty()) return szRefusal;
        if (iRow > 1 && rgszFields.empty()) {
            if (iFirstBlankRow == 0) iFirstBlankRow = iRow;
            continue;
        }
        if (iFirstBlankRow != 0) return RowWidthRefusal(iFirstBlankRow, 0, cHeaderFields);
        for (const std::string& szField : rgszFields) {
            if (g_exportRun.FieldCount == std::numeric_limits<int16_t>::max()) return szTooManyFieldsRefusal;
            g_exportRun.CurrentField = szField;
            ++g_exportRun.FieldCount;
            if (HeaderCount < 4) {
                for (std::size_t iName = 0; iName < rgszColumnNames.size(); ++iName) {
                    if (szField == rgszColumnNames[iName]) {
                        *rgpColumns[iName] = g_exportRun.FieldCount;
                        ++HeaderCount;
                        break;
                    }
                }
            } else if (FKnownClass(szField) && !FirstClassSeen) {
                FirstClassField = g_exportRun.FieldCount;
                FirstClassSeen = TRUE;
            }
        }
        if (iRow == 1) {
            cHeaderFields = static_cast<LONG>(rgszFields.size());
            if (std::string szRefusal = CheckHeader(rgszFields); !szRefusal.empty()) return szRefusal;
        }
    }
    return CheckLayout();
}

std::string Frm3::CheckHeader(const std::vector<std::string>& rgszHeader) const
{
    for (const char* szName : rgszColumnNames) {
        if (std::count(rgszHeader.begin(), rgszHeader.end(), szName) != 1) return szHeaderRefusal;
    }
    if (AddressesColumn < AliasNameColumn) return szColumnOrderRefusal;
    return "";
}

// The row width comes from the first class value after the column names, so it must be
// the first data row's own.
std::string Frm3::CheckLayout() const
{
    if (!FirstClassSeen || FirstClassField - ObjClassColumn != cHeaderFields) return szFirstRowRefusal;
    return "";
}

// Reads row iRow (the column names are row 1) and refuses a data row that has another
// number of fields than the column names, or that holds a tab or a line break in a field
// the wizard keeps. A blank line, without fields, is left to the first pass to judge.
std::string Frm3::ReadRow(LONG iRow, std::vector<std::string>& rgszFields) const
{
    if (ReadExportRow(g_exportRun.InputFileNumber, rgszFields) != 0) return CannotReadRefusal();
    if (iRow == 1 || rgszFields.empty()) return "";
    if (static_cast<LONG>(rgszFields.size()) != cHeaderFields)
        return RowWidthRefusal(iRow, rgszFields.size(), cHeaderFields);
    const std::pair<LONG, const char*> rgKeptColumns[] = {{DisplayNameColumn, rgszColumnNames[1]},
                                                          {AliasNameColumn, rgszColumnNames[2]},
                                                          {AddressesColumn, rgszColumnNames[3]}};
    for (const auto& [column, szName] : rgKeptColumns) {
        if (rgszFields[static_cast<std::size_t>(column - 1)].find_first_of("\t\r\n") != std::string::npos)
            return LineBreakRefusal(iRow, szName);
    }
    return "";
}

// The second pass: each field of a data row goes to the first of the four columns that
// it belongs to; the header row and other columns are passed over.
std::string Frm3::ReadRows()
{
    const int fileNumber = g_exportRun.InputFileNumber;
    ExportRun& run = g_exportRun;
    std::vector<std::string> rgszFields;
    for (LONG iRow = 1; !EndOfFile(fileNumber); ++iRow) {
        if (std::string szRefusal = ReadRow(iRow, rgszFields); !szRefusal.empty()) return szRefusal;
        for (const std::string& szField : rgszFields) {
            run.CurrentField = szField;
            ++run.FieldCount;
            frm3_5().ProgressBar1.SetValue(run.FieldCount);
            if (FInColumn(DisplayNameColumn)) {
                ++run.DisplayNameCount;
                StoreElement(run.DisplayNames, run.DisplayNameCount, szField);
                if (DisplayNameColumn > ObjClassColumn) AddRowItem();
            } else if (FInColumn(AliasNameColumn)) {
                ++run.AliasCount;
                StoreElement(run.Aliases, run.AliasCount, szField);
            } else if (FInColumn(AddressesColumn)) {
                ++run.AddressCount;
                StoreAddress(szField);
            } else if (FInColumn(ObjClassColumn)) {
                IconIndex = szField == "Remote" ? 1 : szField == "dl" ? 2 : 3;
                if (ObjClassColumn > DisplayNameColumn) AddRowItem();
            }
        }
    }
    return "";
}

BOOL Frm3::FInColumn(LONG column) const
{
    const LONG f = g_exportRun.FieldCount;
    const LONG w = RowWidth;
    return f > w && (f % w == column || (f % w == 0 && column == w));
}

void Frm3::StoreAddress(const std::string& szField)
{
    std::vector<std::string>* rgprgszAddresses[] = {&g_exportRun.PcmAddresses, &g_exportRun.X400Addresses,
                                                     &g_exportRun.SmtpAddresses};
    for (int16_t kind = 0; kind < 3; ++kind) {
        if (!Option1[kind].Value()) continue;
        StoreElement(*rgprgszAddresses[kind], g_exportRun.AddressCount,
                     g_exportRun.Aliases[g_exportRun.AliasCount] + ":" + GetAddressOfType(szField, kind));
        return;
    }
}

void Frm3::AddRowItem()
{
    ListView& names = frm4().ListView1;
    ItemKey = "a" + std::to_string(g_exportRun.DisplayNameCount);
    names.Add(ItemKey, g_exportRun.DisplayNames[g_exportRun.DisplayNameCount], IconIndex);
    names.SetView(lvwSmallIcon);
}

// A refused file leaves no rows behind: the counters go back to 0 and the name list is
// emptied, so the page can read again once the file is mended.
void Frm3::RefuseExportFile(const std::string& szReason)
{
    CloseFile(g_exportRun.InputFileNumber);
    g_exportRun.FieldCount = 0;
    g_exportRun.AddressCount = 0;
    g_exportRun.AliasCount = 0;
    g_exportRun.DisplayNameCount = 0;
    frm4().ListView1.Clear();
    frm3_5().Hide();
    MsgBox(szReason, MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
}
