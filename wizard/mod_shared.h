// The routines that the wizard's pages share: page switching, centring, text selection,
// path and address picking, moving names between the lists, and writing the import file.
#pragma once

#include <cstdint>
#include <string>

#include "simhost/forms.h"
#include "wizard_resources.h"

// Hides `from`, centres `to` and shows it; neither window is loaded or unloaded.
void SwitchForm(Form& from, Form& to);
// Puts the window in the middle of the screen; one larger than the screen gets a
// negative position.
void CenterForm(Form& form);
// Focuses the box and selects its whole text, so that the next key replaces it.
void HighlightText(TextBox& textBox);
// The directory part of a path, up to and including the last backslash that the scan
// reaches (see the definition for the two cases it misses).
std::string GetPathPart(const std::string& path);
// The address of the wanted kind (0 "MS", 1 "X400", 2 "SMTP") in a "%"-separated list
// of "type:address" entries, the last one winning; "" when there is none.
std::string GetAddressOfType(const std::string& addressList, int16_t kind);
// Move the selected (or all) items of `source` to the end of `target`, in order.
void MoveSelectedItems(ListView& source, ListView& target);
void MoveAllItems(ListView& source, ListView& target);
// Sets every item text of both name lists: mode 0 the alias, 1 the display name of the
// row the item's key names; any other mode does nothing.
void SetListCaptions(int16_t mode);
// Writes the import file, one line for the row of each chosen name, and closes it. It
// refuses to empty the export file read, or the file now at the export path, whatever link
// leads there: the export file stays open until the next read, so that no later write can
// overwrite it either. Returns 0, or the error number of the file operation that failed.
int WriteImportFile();
// Tells the operator that the import file could not be written, and why.
void ShowImportFileError(int error);
// After a run, the name lists are emptied and the counters set back for the next read.
void ResetNameLists();

// Where a browse dialog starts: the current directory for an empty box, the box's folder
// for a file that exists; a box naming no file is emptied and the dialog keeps its own.
void SetBrowseDirectory(TextBox& box, CommonDialog& dialog);

// Whether the text names an existing file, as the path boxes are checked.
BOOL FFileExists(const std::string& path);

inline constexpr char szWizardTitle[] = "Microsoft Exchange Dorvan Utility";
inline constexpr char szWizardPicture[] =
    "a computer with screen and keyboard, a pen, a floppy disk and three trays of letters on a teal ground";
inline constexpr char szProgramIcon[] = "a flying envelope";
