// What decoding a section blob costs in memory, counting every block the process takes
// and the allocator's bookkeeping behind each, not only the bytes of the values: blobs of
// millions of empty elements once cost twenty and more times their own size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config_section_blob.h"
#include "counting_allocator.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A blob of section "K" with one record per tag and value pair, followed by `data`.
Bytes Blob(const std::vector<std::pair<ULONG, std::pair<uint32_t, uint32_t>>>& records, const Bytes& data)
{
    Bytes blob = {'K', 0, 0, 0};
    Put32(blob, ulSectionBlobMarker);
    Put32(blob, ulSectionBlobVersion);
    Put32(blob, static_cast<uint32_t>(records.size()));
    for (const auto& [ulTag, value] : records) {
        Put32(blob, ulTag);
        Put32(blob, 0);
        Put32(blob, value.first);
        Put32(blob, value.second);
    }
    blob.insert(blob.end(), data.begin(), data.end());
    return blob;
}

// cElements offsets of 4 bytes that all point at one terminator behind them, and as many
// bytes of filler beyond it, so that each use of the shared terminator has room of its own.
Bytes SharedTerminator(uint32_t cElements, uint32_t ibFirst, uint32_t cbTerminator)
{
    Bytes data;
    uint32_t ibTerminator = ibFirst + 4 * cElements;
    for (uint32_t i = 0; i < cElements; ++i) Put32(data, ibTerminator);
    data.resize(data.size() + static_cast<size_t>(cElements) * cbTerminator, 0);
    return data;
}

TEST(SectionBlobAllocations, DecodingAnyWellFormedBlobTakesAtMostThreeTimesItsSize)
{
    const uint32_t n = 1000000;
    std::vector<std::pair<ULONG, std::pair<uint32_t, uint32_t>>> sharedStrings;
    const uint32_t cRecords = 200000;
    for (uint32_t i = 0; i < cRecords; ++i) sharedStrings.push_back({PROP_TAG(PT_STRING8, 1), {16 * cRecords, 0}});
    struct Case {
        const char* what;
        Bytes blob;
    } cases[] = {
        {"empty binary elements", Blob({{PROP_TAG(PT_MV_BINARY, 1), {n, 16}}}, Bytes(8 * static_cast<size_t>(n), 0))},
        {"string elements sharing one terminator",
         Blob({{PROP_TAG(PT_MV_STRING8, 1), {n, 16}}}, SharedTerminator(n, 16, 1))},
        {"unicode elements sharing one terminator",
         Blob({{PROP_TAG(PT_MV_UNICODE, 1), {n, 16}}}, SharedTerminator(n, 16, 2))},
        {"short integers", Blob({{PROP_TAG(PT_MV_I2, 1), {4 * n, 16}}}, Bytes(8 * static_cast<size_t>(n), 0))},
        {"string values sharing one terminator", Blob(sharedStrings, Bytes(cRecords, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t before = allocation_count::live_bytes();
        allocation_count::reset_peak();
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        ASSERT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(c.blob.size()), c.blob.data(), nullptr, &cValues, &lpProps),
                  S_OK);
        EXPECT_LE(allocation_count::peak_bytes() - before, 3 * c.blob.size());
        MAPIFreeBuffer(lpProps);
    }
}

}  // namespace
