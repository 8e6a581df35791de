// Value arrays duplicated into one buffer, and the list and object release helpers.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/mapi_util.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using MapiProps = simhost::testing::MapiLeakCheck;

// The values point into the object's own arrays, so a duplicate that is not deep would still read
// them. Copying a Sample would leave its pointers on the original. The members are initialized in
// declaration order, so `text`, `second`, `wide` and `wideSecond` exist before the pointer arrays
// aimed at them.
struct Sample {
    char text[6] = "Alpha";
    WCHAR wide[4] = u"Abc";
    BYTE bytes[3] = {1, 2, 3};
    GUID guid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    LONG longs[3] = {7, -8, 9};
    char second[3] = "Be";
    LPSTR strings[2] = {text, second};
    WCHAR wideSecond[2] = u"Z";
    LPWSTR wides[2] = {wide, wideSecond};
    SBinary binaries[2] = {{3, bytes}, {0, nullptr}};
    FILETIME times[1] = {{0x89ABCDEF, 0x01234567}};
    std::vector<SPropValue> values;

    Sample()
    {
        // Each value gets property ID 0x6000 plus its index: the fifth value, at index 4, is
        // tagged 0x6004. Value i is therefore copy[i] in the tests.
        auto add = [this](ULONG type, auto fill) {
            SPropValue value{};
            value.ulPropTag = PROP_TAG(type, 0x6000 + static_cast<ULONG>(values.size()));
            fill(value.Value);
            values.push_back(value);
        };
        add(PT_LONG, [](PV& v) { v.l = -5; });
        add(PT_BOOLEAN, [](PV& v) { v.b = 1; });
        add(PT_I8, [](PV& v) { v.li = 0x1122334455667788; });
        add(PT_ERROR, [](PV& v) { v.err = MAPI_E_NOT_FOUND; });
        add(PT_STRING8, [this](PV& v) { v.lpszA = text; });
        add(PT_UNICODE, [this](PV& v) { v.lpszW = wide; });
        add(PT_BINARY, [this](PV& v) { v.bin = {3, bytes}; });
        add(PT_CLSID, [this](PV& v) { v.lpguid = &guid; });
        add(PT_MV_LONG, [this](PV& v) { v.MVl = {3, longs}; });
        add(PT_MV_STRING8, [this](PV& v) { v.MVszA = {2, strings}; });
        add(PT_MV_UNICODE, [this](PV& v) { v.MVszW = {2, wides}; });
        add(PT_MV_BINARY, [this](PV& v) { v.MVbin = {2, binaries}; });
        add(PT_MV_SYSTIME, [this](PV& v) { v.MVft = {1, times}; });
    }
};

// The source is overwritten and destroyed before the copy is read. Every value, including nested
// strings, arrays and the GUID, must still hold the original data.
TEST_F(MapiProps, DuplicateIsDeepAndSurvivesTheSource)
{
    LPSPropValue copy = nullptr;
    {
        Sample sample;
        ASSERT_EQ(ScDupPropset(static_cast<int>(sample.values.size()), sample.values.data(), MAPIAllocateBuffer, &copy),
                  S_OK);
        // Overwrite the source so the copy cannot be sharing it.
        std::memset(sample.text, 'x', 5);
        std::memset(sample.bytes, 0, 3);
        sample.longs[0] = 0;
        sample.wide[0] = u'Q';
    }
    // The whole nested copy is a single root buffer.
    EXPECT_EQ(simhost::mapi::live_buffers(), 1u);
    EXPECT_EQ(copy[0].Value.l, -5);
    EXPECT_EQ(copy[1].Value.b, 1);
    EXPECT_EQ(copy[2].Value.li, 0x1122334455667788);
    EXPECT_EQ(copy[3].Value.err, MAPI_E_NOT_FOUND);
    EXPECT_STREQ(copy[4].Value.lpszA, "Alpha");
    EXPECT_EQ(std::u16string(copy[5].Value.lpszW), u"Abc");
    ASSERT_EQ(copy[6].Value.bin.cb, 3u);
    EXPECT_EQ(copy[6].Value.bin.lpb[2], 3);
    EXPECT_EQ(copy[7].Value.lpguid->Data4[7], 16);
    ASSERT_EQ(copy[8].Value.MVl.cValues, 3u);
    EXPECT_EQ(copy[8].Value.MVl.lpl[0], 7);
    EXPECT_EQ(copy[8].Value.MVl.lpl[2], 9);
    ASSERT_EQ(copy[9].Value.MVszA.cValues, 2u);
    EXPECT_STREQ(copy[9].Value.MVszA.lppszA[0], "Alpha");
    EXPECT_STREQ(copy[9].Value.MVszA.lppszA[1], "Be");
    EXPECT_EQ(std::u16string(copy[10].Value.MVszW.lppszW[0]), u"Abc");
    EXPECT_EQ(std::u16string(copy[10].Value.MVszW.lppszW[1]), u"Z");
    ASSERT_EQ(copy[11].Value.MVbin.cValues, 2u);
    EXPECT_EQ(copy[11].Value.MVbin.lpbin[0].lpb[0], 1);
    EXPECT_EQ(copy[11].Value.MVbin.lpbin[1].cb, 0u);
    EXPECT_EQ(copy[12].Value.MVft.lpft[0].dwHighDateTime, 0x01234567u);
    // Pointers and arrays of eight-byte values stay aligned inside the one buffer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy[9].Value.MVszA.lppszA) % alignof(LPSTR), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy[12].Value.MVft.lpft) % 8, 0u);
    MAPIFreeBuffer(copy);
}

// Each refused duplicate leaves the output pointer at its sentinel and allocates nothing. The
// sentinel is just a distinct non-null address and is never dereferenced.
TEST_F(MapiProps, RefusedDuplicatesWriteNothingAndKeepNothing)
{
    Sample sample;
    auto* sentinel = reinterpret_cast<LPSPropValue>(&sample);
    LPSPropValue copy = sentinel;

    simhost::faults::inject("MAPIAllocateBuffer");
    // The allocation is failed outright, so nothing is written.
    EXPECT_EQ(ScDupPropset(2, sample.values.data(), MAPIAllocateBuffer, &copy), MAPI_E_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(copy, sentinel);

    // A tag whose type the duplicator does not know is refused, as are a null string and a
    // negative count.
    SPropValue unknownType{PROP_TAG(0x0999, 0x6000), 0, {}};
    EXPECT_EQ(ScDupPropset(1, &unknownType, MAPIAllocateBuffer, &copy), MAPI_E_INVALID_PARAMETER);
    SPropValue nullString{PROP_TAG(PT_STRING8, 0x6000), 0, {}};
    nullString.Value.lpszA = nullptr;
    EXPECT_EQ(ScDupPropset(1, &nullString, MAPIAllocateBuffer, &copy), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(ScDupPropset(-1, sample.values.data(), MAPIAllocateBuffer, &copy), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(copy, sentinel);
}

// A count of zero with a nullptr array still yields a non-null buffer that must be freed.
TEST_F(MapiProps, EmptySetDuplicatesToABufferOfItsOwn)
{
    LPSPropValue copy = nullptr;
    ASSERT_EQ(ScDupPropset(0, nullptr, MAPIAllocateBuffer, &copy), S_OK);
    EXPECT_NE(copy, nullptr);
    MAPIFreeBuffer(copy);
}

// The row set, both row value arrays, the address list and its value array are five root buffers.
// FreeProws and FreePadrlist each free the container together with every value array in it, and
// both accept nullptr.
TEST_F(MapiProps, RowSetsAndAddressListsAreFreedWithTheirValues)
{
    Sample sample;
    LPVOID block = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(2)), &block), S_OK);
    auto* rows = static_cast<LPSRowSet>(block);
    rows->cRows = 2;
    for (ULONG row = 0; row < 2; ++row) {
        // The first three Sample values hold no pointers; the duplicate replaces the nullptr
        // lpProps.
        rows->aRow[row] = {0, 3, nullptr};
        ASSERT_EQ(ScDupPropset(3, sample.values.data(), MAPIAllocateBuffer, &rows->aRow[row].lpProps), S_OK);
    }
    ASSERT_EQ(MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(1)), &block), S_OK);
    auto* list = static_cast<LPADRLIST>(block);
    list->cEntries = 1;
    list->aEntries[0] = {0, 3, nullptr};
    ASSERT_EQ(ScDupPropset(3, sample.values.data(), MAPIAllocateBuffer, &list->aEntries[0].rgPropVals), S_OK);
    EXPECT_EQ(simhost::mapi::live_buffers(), 5u);

    FreeProws(rows);
    FreePadrlist(list);
    FreeProws(nullptr);
    FreePadrlist(nullptr);
}

// UlRelease on nullptr returns 0 without calling anything.
TEST_F(MapiProps, UlReleaseAcceptsNull)
{
    EXPECT_EQ(UlRelease(nullptr), 0u);
}

}  // namespace
