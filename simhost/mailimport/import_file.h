// The import file: one address transaction a line, "A <display name><TAB><TYPE>:<address>"
// ended by CR LF, in the ANSI code page. Lines that do not have that form are errors of
// their own; they never stop the lines after them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import_options.h"

namespace mailimport {

struct ImportEntry {
    std::string displayName;
    AddressType type = AddressType::pcm;
    std::string address;
};

struct LineError {
    std::size_t line = 0;  // from 1
    std::string message;
};

struct ImportFileContent {
    std::vector<ImportEntry> entries;
    std::vector<LineError> errors;
};

// Empty lines are passed over; a bare LF ends a line as well as CR LF.
ImportFileContent parse_import_file(std::string_view text);

}  // namespace mailimport
