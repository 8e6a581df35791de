// The section blob writer lays a section out byte for byte as the directory keeps it.
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/section_blob.h"

namespace {

TEST(SectionBlobEncode, WritesTheThirtyTwoBitImage)
{
    char text[] = "ab";
    BYTE bytes[] = {0xAA, 0xBB};
    std::vector<SPropValue> values(4);
    values[0].ulPropTag = PROP_TAG(PT_LONG, 0x8002);
    values[0].Value.l = 30;
    values[1].ulPropTag = PROP_TAG(PT_STRING8, 0x8001);
    values[1].Value.lpszA = text;
    values[2].ulPropTag = PROP_TAG(PT_BOOLEAN, 0x8003);
    values[2].Value.b = 1;
    values[3].ulPropTag = PROP_TAG(PT_BINARY, 0x8004);
    values[3].Value.bin = {2, bytes};

    // The name is UTF-16 with a two-byte terminator, followed by the four marker bytes, version 1
    // and the count, all little-endian. Each value takes 16 bytes: the tag with its type in the
    // low half, four zero bytes, then either the value itself or a size and an offset. Offsets
    // count from the start of the value table: the data begins 4 × 16 = 64 bytes in, and the
    // binary follows "ab\0" at 64 + 3 = 67.
    const std::vector<uint8_t> expected = {
        'K', 0, 0, 0,                                         // name and its terminator
        0x10, 0x10, 0x10, 0x10, 1, 0, 0, 0, 4, 0, 0, 0,       // marker, version, count
        0x03, 0x00, 0x02, 0x80, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0,     // PT_LONG 30
        0x1E, 0x00, 0x01, 0x80, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0,     // PT_STRING8 at 64
        0x0B, 0x00, 0x03, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,      // PT_BOOLEAN TRUE
        0x02, 0x01, 0x04, 0x80, 0, 0, 0, 0, 2, 0, 0, 0, 67, 0, 0, 0,     // PT_BINARY 2 bytes at 67
        'a', 'b', 0, 0xAA, 0xBB,                              // the data, unpadded
    };
    EXPECT_EQ(simhost::section_blob::encode(u"K", values), expected);
}

TEST(SectionBlobEncode, MultiValuedArraysPrecedeTheirElementsData)
{
    char first[] = "x";
    char second[] = "yz";
    LPSTR strings[] = {first, second};
    // A multi-valued entry holds the element count and the offset of a table of 4-byte element
    // offsets. The empty name takes 2 bytes, so the table starts 16 bytes after the value table,
    // right after this one entry. "x\0" lies at 16 + 8 = 24 and "yz\0" at 26.
    SPropValue value{PROP_TAG(PT_MV_STRING8, 0x8005), 0, {}};
    value.Value.MVszA = {2, strings};
    const std::vector<uint8_t> expected = {
        0, 0, 0x10, 0x10, 0x10, 0x10, 1, 0, 0, 0, 1, 0, 0, 0,
        0x1E, 0x10, 0x05, 0x80, 0, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0,     // 2 elements at 16
        24, 0, 0, 0, 26, 0, 0, 0,                                        // their offsets
        'x', 0, 'y', 'z', 0,
    };
    EXPECT_EQ(simhost::section_blob::encode(u"", {&value, 1}), expected);
}

TEST(SectionBlobEncode, RefusesWhatTheFormatCannotHold)
{
    // PT_OBJECT has no layout in the format, and a null string has nothing to write, so both
    // throw.
    SPropValue object{PROP_TAG(PT_OBJECT, 1), 0, {}};
    EXPECT_THROW(simhost::section_blob::encode(u"K", {&object, 1}), std::invalid_argument);
    SPropValue nullString{PROP_TAG(PT_STRING8, 1), 0, {}};
    nullString.Value.lpszA = nullptr;
    EXPECT_THROW(simhost::section_blob::encode(u"K", {&nullString, 1}), std::invalid_argument);
    // A name with a zero inside would read back cut at that zero, so it is refused.
    EXPECT_THROW(simhost::section_blob::encode(std::u16string_view(u"K\0x", 3), {}), std::invalid_argument);
}

}  // namespace
