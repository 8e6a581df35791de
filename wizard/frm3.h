// Page 3, the address-type page; its Next reads the export file into the run record and
// the name list, under the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simhost/forms.h"

class Frm3 : public Form {
public:
    Frm3();

    CommandButton Command1{*this, "Command1"};
    CommandButton cmdnext{*this, "cmdnext"};
    CommandButton cmdcancel{*this, "cmdcancel"};
    Label Label1{*this, "Label1"};
    Frame Frame2{*this, "Frame2"};
    OptionButton Option1[3]{{*this, "Option1", 0, &Frame2}, {*this, "Option1", 1, &Frame2}, {*this, "Option1", 2, &Frame2}};
    Frame Frame1{*this, "Frame1"};
    PictureBox Picture1{*this, "Picture1"};

    // The reader's state from one read to the next.
    int16_t HeaderCount = 0;
    LONG ObjClassColumn = 0;
    LONG DisplayNameColumn = 0;
    LONG AliasNameColumn = 0;
    LONG AddressesColumn = 0;
    BOOL FirstClassSeen = FALSE;
    int16_t FirstClassField = 0;
    LONG RowWidth = 0;
    int16_t IconIndex = 0;
    std::string ItemKey;

    void cmdnext_Click();
    void Command1_Click();
    void cmdcancel_Click();

private:
    // The reader's steps; each gives the reason for refusing the file, or "" to go on.
    std::string ReadExportFile();
    std::string CountFields();
    std::string CheckHeader(const std::vector<std::string>& rgszHeader) const;
    std::string CheckLayout() const;
    std::string ReadRow(LONG iRow, std::vector<std::string>& rgszFields) const;
    std::string ReadRows();
    BOOL FInColumn(LONG column) const;
    void StoreAddress(const std::string& szField);
    void AddRowItem();
    void RefuseExportFile(const std::string& szReason);

    // Fields of the row of column names; every data row must have as many.
    LONG cHeaderFields = 0;
};
