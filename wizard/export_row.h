// One row of the export file: its comma-separated fields, read with the forms runtime's
// sequential input, so that the reader can check each row on its own.
#pragma once

#include <string>
#include <vector>

// Reads the next row from the file open for input under the number. Fields end at a comma
// or at the row's line end, so a row that ends in a comma ends in an empty field. A field
// that starts with a double quote runs to the closing quote, commas and line ends
// included, and two quotes inside it stand for one; what follows the closing quote up to
// the next comma is dropped. Blanks and tabs around a field without quotes are dropped,
// and a line of nothing but blanks gives a row without fields.
// Returns 0, or the runtime's error number of the read that failed.
int ReadExportRow(int fileNumber, std::vector<std::string>& rgszFields);
