// One row of the export file: its comma-separated fields, read with the forms runtime's
// sequential input, so that the reader can check each row on its own.
#include "export_row.h"

#include "simhost/forms_files.h"

namespace {

enum class FieldState { Start, Unquoted, Quoted, AfterQuote };

BOOL FBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

void EndField(FieldState state, std::string& szField, std::vector<std::string>& rgszFields)
{
    if (state == FieldState::Unquoted) {
        while (!szField.empty() && FBlank(szField.back())) szField.pop_back();
    }
    rgszFields.push_back(std::move(szField));
    szField.clear();
}

}  // namespace

int ReadExportRow(int fileNumber, std::vector<std::string>& rgszFields)
{
    rgszFields.clear();
    std::string szLine;
    if (int err = LineInput(fileNumber, szLine); err != 0) return err;
    FieldState state = FieldState::Start;
    std::string szField;
    std::size_t ich = 0;
    for (;;) {
        if (ich == szLine.size()) {
            // Only quotes carry a field over a line end; one never closed runs to the end.
            if (state != FieldState::Quoted || EndOfFile(fileNumber)) break;
            if (int err = LineInput(fileNumber, szLine); err != 0) return err;
            szField += "\r\n";
            ich = 0;
            continue;
        }
        const char ch = szLine[ich++];
        if (ch == ',' && state != FieldState::Quoted) {
            EndField(state, szField, rgszFields);
            state = FieldState::Start;
            continue;
        }
        switch (state) {
        case FieldState::Start:
            if (ch == '"') {
                state = FieldState::Quoted;
            } else if (!FBlank(ch)) {
                szField += ch;
                state = FieldState::Unquoted;
            }
            break;
        case FieldState::Unquoted:
            szField += ch;
            break;
        case FieldState::Quoted:
            if (ch != '"') {
                szField += ch;
            } else if (ich < szLine.size() && szLine[ich] == '"') {
                szField += '"';
                ++ich;
            } else {
                state = FieldState::AfterQuote;
            }
            break;
        case FieldState::AfterQuote:
            break;  // what follows the closing quote is not part of the field
        }
    }
    // A line of blanks holds no field at all, so that the reader can tell it from a row.
    if (state != FieldState::Start || !rgszFields.empty()) EndField(state, szField, rgszFields);
    return 0;
}
