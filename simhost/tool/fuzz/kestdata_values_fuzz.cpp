// Fuzz target for the values file of `simhost kestdata set`: whatever the bytes, the reader
// either gives a section blob or refuses the file with a ToolError, the blob it gives
// always decodes, and the memory it holds stays in proportion to the blob it writes.
#include <cstdint>
#include <sstream>
#include <string>

#include "kestdata_values.h"
#include "simhost/testing/fuzz_heap.h"
#include "tool_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    simhost::fuzzing::HeapPeak heap;
    std::size_t cbBlob = 0;
    {
        std::istringstream in(text);
        try {
            auto blob = simhost::tool::encode_section(in, "fuzz.json", u"KestData");
            cbBlob = blob.size();
            std::ostringstream shown;
            simhost::tool::print_section(blob, true, shown);  // a blob it wrote that does not decode throws: a fault
        } catch (const simhost::tool::ToolError& error) {
            if (cbBlob != 0) {
                std::fprintf(stderr, "a blob the reader wrote does not decode: %s\n", error.what());
                std::abort();
            }
        }
    }
    // The blob while it is made (twice, as it grows), one value being read, and its text
    // when decoded back: a few times the larger of file and blob.
    heap.require_at_most(32 * static_cast<std::int64_t>(size + cbBlob) + 2 * 1024 * 1024, size, "the values reader");
    return 0;
}
