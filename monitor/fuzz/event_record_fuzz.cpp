// Fuzz target for Orskel's event record reader: whatever the bytes a server hands over,
// records are walked as the scan loop walks them, and a record that passes the check is
// read (its source and strings) without a byte read outside it. Nothing is allocated.
#include <cstdint>
#include <cstring>
#include <memory>

#include "event_record.h"
#include "simhost/testing/fuzz_heap.h"

namespace {

// Where the sums of the touched bytes go, so that the reads are not left out.
volatile size_t g_touched = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy (aligned as a read buffer is), so a read one byte past is caught.
    auto rgb = std::make_unique<BYTE[]>(size);
    if (size != 0) std::memcpy(rgb.get(), data, size);
    simhost::fuzzing::HeapPeak heap;
    auto cb = static_cast<DWORD>(size);
    for (DWORD ib = 0; ib < cb;) {
        if (!FCheckEventRecord(rgb.get() + ib, cb - ib)) break;
        const auto* pRecord = reinterpret_cast<const EVENTLOGRECORD*>(rgb.get() + ib);
        size_t sum = std::strlen(PszRecordSource(pRecord));
        const char* rgpsz[32];
        DWORD cStrings = CollectRecordStrings(pRecord, rgpsz, 32);
        for (DWORD i = 0; i < cStrings; ++i) sum += std::strlen(rgpsz[i]);
        g_touched = sum;
        ib += pRecord->Length;
    }
    heap.require_at_most(0, size, "the event record reader");
    return 0;
}
