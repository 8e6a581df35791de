// Fuzz target for the export file's line and field reading: whatever the bytes, rows are
// read to the end of the file through the forms runtime's sequential input, as the export
// file reader reads them, and the memory held stays in proportion to the file.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "export_row.h"
#include "simhost/forms_files.h"
#include "simhost/testing/fuzz_heap.h"
#include "temp_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static simhost::testing::TempMachine machine;
    std::ofstream(machine.directory() / "drive_c" / "export.csv", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    simhost::fuzzing::HeapPeak heap;
    if (OpenForInput(1, "C:\\export.csv") == 0) {
        std::vector<std::string> rgszFields;
        while (!EndOfFile(1) && ReadExportRow(1, rgszFields) == 0) {
        }
        CloseFile(1);
    }
    // A row's fields as strings: an empty field takes a string's own bytes for the one byte
    // of its comma, twice while the row's array grows; and the line it is cut from.
    heap.require_at_most(2 * static_cast<std::int64_t>(sizeof(std::string)) * static_cast<std::int64_t>(size) +
                             256 * 1024,
                         size, "the export row reader");
    return 0;
}
