// The check every record from a server passes: sound records pass, and each way a record
// can point past its end is caught.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "event_record.h"
#include "record_builder.h"

namespace {

using orskel_test::RecordBytes;
using orskel_test::RecordSpec;

// Three strings, the middle one empty, so the test can check that an empty string reads back as
// "".
RecordSpec Sample()
{
    RecordSpec spec;
    spec.source = "Store";
    spec.strings = {"one", "", "three"};
    return spec;
}

TEST(EventRecordCheck, SoundRecordsPassAndTheirPartsRead)
{
    RecordBytes record(Sample());
    ASSERT_TRUE(FCheckEventRecord(record.data(), record.size()));
    // Bytes read past the record's Length are accepted; the record only has to fit in what was
    // read.
    ASSERT_TRUE(FCheckEventRecord(record.data(), record.size() + 100));
    EXPECT_STREQ(PszRecordSource(record.record()), "Store");
    const char* rgpsz[2];
    // Only two of the three strings are collected, because the count is capped by the size of the
    // array given.
    EXPECT_EQ(CollectRecordStrings(record.record(), rgpsz, 2), 2u);
    EXPECT_STREQ(rgpsz[0], "one");
    EXPECT_STREQ(rgpsz[1], "");
    // A record with no strings at all also passes.
    RecordSpec none;
    none.strings = {};
    RecordBytes empty(none);
    EXPECT_TRUE(FCheckEventRecord(empty.data(), empty.size()));
}

TEST(EventRecordCheck, RecordsThatPointPastTheirEndAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(RecordBytes&)> spoil;
        DWORD cbShort = 0;  // bytes fewer than the record that were read
    };
    // Each case spoils one thing in an otherwise sound record, and every one must be refused. The
    // first two change nothing in the record and differ only in how many bytes are said to be
    // read.
    const Case cases[] = {
        {"fewer bytes than the fixed part", [](RecordBytes&) {}, 0},
        {"a length beyond the bytes read", [](RecordBytes&) {}, 4},
        {"a length below the fixed part", [](RecordBytes& r) { r.record()->Length = 52; }},
        {"a length that is no multiple of four", [](RecordBytes& r) { r.record()->Length -= 2; }},
        {"a string offset beyond the record", [](RecordBytes& r) { r.record()->StringOffset = r.size() + 8; }},
        {"a string offset inside the fixed part", [](RecordBytes& r) { r.record()->StringOffset = 8; }},
        {"more strings than the record holds", [](RecordBytes& r) { r.record()->NumStrings = 40; }},
        {"names without a terminator",
         [](RecordBytes& r) { std::memset(r.data() + sizeof(EVENTLOGRECORD), 'x', r.size() - sizeof(EVENTLOGRECORD)); }},
        {"a last string without a terminator",
         [](RecordBytes& r) {
             char* strings = reinterpret_cast<char*>(r.data()) + r.record()->StringOffset;
             std::memset(strings, 'x', r.size() - r.record()->StringOffset);
         }},
    };
    for (const auto& c : cases) {
        RecordBytes record(Sample());
        c.spoil(record);
        // The first case reads one byte fewer than the fixed part. The others read the record's
        // size less cbShort, so in the second case Length is 4 more than the bytes read.
        DWORD cbRead = std::string_view(c.name).starts_with("fewer") ? sizeof(EVENTLOGRECORD) - 1 : record.size() - c.cbShort;
        EXPECT_FALSE(FCheckEventRecord(record.data(), cbRead)) << c.name;
    }
}

}  // namespace
