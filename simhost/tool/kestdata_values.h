// The JSON form of a configuration section's values, as `simhost kestdata` reads and
// prints it: an array in value order, where a string is PT_STRING8, an integer PT_LONG,
// true/false PT_BOOLEAN, and {"type": "PT_...", "value": ...} any type of the section
// format (hexadecimal text for PT_BINARY, GUID text for PT_CLSID, the 64-bit file time for
// PT_SYSTIME, an array of element values for a PT_MV_ type).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <istream>
#include <span>
#include <string>
#include <vector>


namespace simhost::tool {

// The section blob of the values file read from `in` (named `file`), read as a stream: each
// value is written into the blob as it is read and never kept, so that the memory a file
// takes is that of its blob. ToolError naming the file and the line or the value at fault
// (nesting past kMaxJsonDepth too, as it is read).
std::vector<uint8_t> encode_section(std::istream& in, const std::string& file, std::u16string_view section);

// Prints the values of a section blob in the JSON form above, the short way where one
// exists: as an indented JSON array, or as a table of index and value. The blob is read
// as it is printed, never held decoded. ToolError "..." saying why when the blob is not
// well formed, before anything is printed.
void print_section(std::span<const uint8_t> blob, bool json, std::ostream& out);

}  // namespace simhost::tool
