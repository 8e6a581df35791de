// Fuzz target for the organisation file reader of `simhost org load`: whatever the bytes,
// the reader either gives the organisation or refuses the file with a ToolError, never
// reads outside them, and holds memory in proportion to the file (its items wait on disk).
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

#include "organisation_file.h"
#include "simhost/clock.h"
#include "simhost/testing/fuzz_heap.h"
#include "tool_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    simhost::fuzzing::HeapPeak heap;
    {
        std::istringstream in(text);
        try {
            // Loaded as at 2024-03-11T00:00:00Z, against which "age_days" counts.
            simhost::tool::OrganisationItems items("fuzz.json", simhost::clock::TimePoint(std::chrono::seconds(1710115200)));
            (void)simhost::tool::read_organisation_file(in, "fuzz.json", items);
        } catch (const simhost::tool::ToolError&) {
        }
    }
    // What is built of the file is its kept parts as values and their checked form: some
    // tens of bytes for a value of a few bytes of text ("{}," as a container takes forty
    // times its three bytes), and a bounded depth of frames.
    heap.require_at_most(64 * static_cast<std::int64_t>(size) + 2 * 1024 * 1024, size, "the organisation reader");
    return 0;
}
