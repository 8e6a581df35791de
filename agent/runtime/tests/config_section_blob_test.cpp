// The section blob decoder: well-formed blobs of every listed type, and blobs that are
// short, cut, overflowing or of unknown types, which must be refused without reading
// outside the blob and without writing any output.
#include "config_section_blob.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/section_blob.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

SPropValue Long(ULONG id, LONG value)
{
    SPropValue prop{PROP_TAG(PT_LONG, id), 0, {}};
    prop.Value.l = value;
    return prop;
}
SPropValue String8(ULONG id, const char* value)
{
    SPropValue prop{PROP_TAG(PT_STRING8, id), 0, {}};
    prop.Value.lpszA = const_cast<LPSTR>(value);
    return prop;
}
SPropValue Boolean(ULONG id, bool value)
{
    SPropValue prop{PROP_TAG(PT_BOOLEAN, id), 0, {}};
    prop.Value.b = value;
    return prop;
}

// Three values of the kinds a KestData section holds.
Bytes KestData()
{
    std::vector<SPropValue> values = {String8(0x8001, "SRV1"), Long(0x8002, 30), Boolean(0x8003, true)};
    return simhost::section_blob::encode(u"KestData", values);
}

void Put32(Bytes& blob, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr size_t kKestArea = 2 * 8 + 2 + 12;  // where the value area of "KestData" starts

class SectionBlob : public simhost::testing::MapiLeakCheck {};

TEST_F(SectionBlob, DecodesEveryListedTypeIntoAnAlignedFreshArray)
{
    char text[] = "Alpha";
    WCHAR wide[] = u"W\u00e9";
    BYTE bytes[] = {9, 8, 7};
    GUID guid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    LONG longs[] = {1, -2};
    LPSTR strings[] = {text, const_cast<LPSTR>("")};
    LPWSTR wides[] = {wide};
    SBinary binaries[] = {{3, bytes}, {0, nullptr}};
    GUID guids[] = {guid};
    FILETIME times[] = {{5, 6}};
    short shorts[] = {-3, 4};
    double doubles[] = {2.5};

    std::vector<SPropValue> values(20);
    ULONG id = 0x8000;
    auto tag = [&id](SPropValue& v, ULONG type) -> PV& {
        v.ulPropTag = PROP_TAG(type, ++id);
        return v.Value;
    };
    tag(values[0], PT_I2).i = -7;
    tag(values[1], PT_BOOLEAN).b = 1;
    tag(values[2], PT_LONG).l = -123456;
    tag(values[3], PT_R4).flt = 1.5f;
    tag(values[4], PT_ERROR).err = MAPI_E_NOT_FOUND;
    tag(values[5], PT_I8).li = -0x123456789A;
    tag(values[6], PT_SYSTIME).ft = {0x89ABCDEF, 0x01D2};
    tag(values[7], PT_DOUBLE).dbl = -0.25;
    tag(values[8], PT_STRING8).lpszA = text;
    tag(values[9], PT_UNICODE).lpszW = wide;
    tag(values[10], PT_CLSID).lpguid = &guid;
    tag(values[11], PT_BINARY).bin = {3, bytes};
    tag(values[12], PT_MV_LONG).MVl = {2, longs};
    tag(values[13], PT_MV_STRING8).MVszA = {2, strings};
    tag(values[14], PT_MV_UNICODE).MVszW = {1, wides};
    tag(values[15], PT_MV_BINARY).MVbin = {2, binaries};
    tag(values[16], PT_MV_CLSID).MVguid = {1, guids};
    tag(values[17], PT_MV_SYSTIME).MVft = {1, times};
    tag(values[18], PT_MV_I2).MVi = {2, shorts};
    tag(values[19], PT_MV_DOUBLE).MVdbl = {1, doubles};

    Bytes blob = simhost::section_blob::encode(u"KestData", values);
    LPWSTR lpwszName = nullptr;
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    ASSERT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(blob.size()), blob.data(), &lpwszName, &cValues, &lpProps), S_OK);
    EXPECT_EQ(std::u16string(lpwszName), u"KestData");
    ASSERT_EQ(cValues, 20u);
    // "KestData" leaves the value area at 2 modulo 4 in the blob; the array is aligned anyway.
    EXPECT_EQ(kKestArea % 4, 2u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lpProps) % alignof(SPropValue), 0u);
    for (ULONG i = 0; i < cValues; ++i) EXPECT_EQ(lpProps[i].ulPropTag, values[i].ulPropTag) << i;

    EXPECT_EQ(lpProps[0].Value.i, -7);
    EXPECT_EQ(lpProps[1].Value.b, 1);
    EXPECT_EQ(lpProps[2].Value.l, -123456);
    EXPECT_EQ(lpProps[3].Value.flt, 1.5f);
    EXPECT_EQ(lpProps[4].Value.err, MAPI_E_NOT_FOUND);
    EXPECT_EQ(lpProps[5].Value.li, -0x123456789A);
    EXPECT_EQ(lpProps[6].Value.ft.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(lpProps[6].Value.ft.dwHighDateTime, 0x01D2u);
    EXPECT_EQ(lpProps[7].Value.dbl, -0.25);
    EXPECT_STREQ(lpProps[8].Value.lpszA, "Alpha");
    EXPECT_EQ(std::u16string(lpProps[9].Value.lpszW), u"W\u00e9");
    EXPECT_TRUE(IsEqualGUID(*lpProps[10].Value.lpguid, guid));
    ASSERT_EQ(lpProps[11].Value.bin.cb, 3u);
    EXPECT_EQ(lpProps[11].Value.bin.lpb[2], 7);
    ASSERT_EQ(lpProps[12].Value.MVl.cValues, 2u);
    EXPECT_EQ(lpProps[12].Value.MVl.lpl[1], -2);
    ASSERT_EQ(lpProps[13].Value.MVszA.cValues, 2u);
    EXPECT_STREQ(lpProps[13].Value.MVszA.lppszA[0], "Alpha");
    EXPECT_STREQ(lpProps[13].Value.MVszA.lppszA[1], "");
    EXPECT_EQ(std::u16string(lpProps[14].Value.MVszW.lppszW[0]), u"W\u00e9");
    ASSERT_EQ(lpProps[15].Value.MVbin.cValues, 2u);
    EXPECT_EQ(lpProps[15].Value.MVbin.lpbin[0].lpb[0], 9);
    EXPECT_EQ(lpProps[15].Value.MVbin.lpbin[1].cb, 0u);
    EXPECT_TRUE(IsEqualGUID(lpProps[16].Value.MVguid.lpguid[0], guid));
    EXPECT_EQ(lpProps[17].Value.MVft.lpft[0].dwHighDateTime, 6u);
    ASSERT_EQ(lpProps[18].Value.MVi.cValues, 2u);
    EXPECT_EQ(lpProps[18].Value.MVi.lpi[0], -3);
    EXPECT_EQ(lpProps[18].Value.MVi.lpi[1], 4);
    EXPECT_EQ(lpProps[19].Value.MVdbl.lpdbl[0], 2.5);

    MAPIFreeBuffer(lpProps);
    MAPIFreeBuffer(lpwszName);
}

TEST_F(SectionBlob, ZeroValuesGiveNoArrayWhateverFollows)
{
    Bytes blob = simhost::section_blob::encode(u"KestData", {});
    blob.insert(blob.end(), {0xFF, 0xFF, 0xFF});
    ULONG cValues = 7;
    LPSPropValue lpProps = reinterpret_cast<LPSPropValue>(1);
    ASSERT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(blob.size()), blob.data(), nullptr, &cValues, &lpProps), S_OK);
    EXPECT_EQ(cValues, 0u);
    EXPECT_EQ(lpProps, nullptr);
}

TEST_F(SectionBlob, ExtraBytesAfterTheDataAreIgnored)
{
    Bytes blob = KestData();
    blob.insert(blob.end(), 5, 0xEE);
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    ASSERT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(blob.size()), blob.data(), nullptr, &cValues, &lpProps), S_OK);
    EXPECT_EQ(cValues, 3u);
    EXPECT_STREQ(lpProps[0].Value.lpszA, "SRV1");
    MAPIFreeBuffer(lpProps);
}

TEST_F(SectionBlob, TwoDecodesAreIndependent)
{
    Bytes blob = KestData();
    ULONG cValues = 0;
    LPSPropValue lpFirst = nullptr;
    LPSPropValue lpSecond = nullptr;
    ASSERT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(blob.size()), blob.data(), nullptr, &cValues, &lpFirst), S_OK);
    ASSERT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(blob.size()), blob.data(), nullptr, &cValues, &lpSecond), S_OK);
    MAPIFreeBuffer(lpFirst);
    std::fill(blob.begin(), blob.end(), 0);
    EXPECT_STREQ(lpSecond[0].Value.lpszA, "SRV1");
    EXPECT_EQ(lpSecond[1].Value.l, 30);
    MAPIFreeBuffer(lpSecond);
}

struct RefusedCase {
    const char* what;
    Bytes blob;
};

// Every blob here is refused with E_FAIL. Each starts from the KestData blob unless it
// says otherwise; offsets are those of that blob (value area at kKestArea, records of 16
// bytes: tag, pad, value).
std::vector<RefusedCase> RefusedCases()
{
    std::vector<RefusedCase> cases;
    auto add = [&cases](const char* what, auto change) {
        Bytes blob = KestData();
        change(blob);
        cases.push_back({what, blob});
    };
    add("empty blob", [](Bytes& b) { b.clear(); });
    add("name without its terminator", [](Bytes& b) { b.resize(16); });
    add("terminator cut in half", [](Bytes& b) { b.resize(17); });
    add("too short for the three fields", [](Bytes& b) { b.resize(kKestArea - 1); });
    add("wrong marker", [](Bytes& b) { Put32(b, kKestArea - 12, 0x10101011); });
    add("version 2", [](Bytes& b) { Put32(b, kKestArea - 8, 2); });
    add("area one byte shorter than array and data", [](Bytes& b) { b.pop_back(); });
    add("records beyond the area", [](Bytes& b) { Put32(b, kKestArea - 4, 4); });
    add("record count that overflows 32 bits times 16", [](Bytes& b) { Put32(b, kKestArea - 4, 0x10000001); });
    add("string offset past the area", [](Bytes& b) { Put32(b, kKestArea + 8, 0x7FFFFFFF); });
    add("string offset at the area's end", [](Bytes& b) { Put32(b, kKestArea + 8, uint32_t(b.size() - kKestArea)); });
    add("string whose NUL is outside the area", [](Bytes& b) {
        b.resize(b.size() - 1);  // "SRV1" is the last data; drop its NUL
    });
    add("same string used twice no longer fits", [](Bytes& b) {
        // Value 2 becomes a string at value 1's offset: both fit, their sum does not.
        Put32(b, kKestArea + 16, PROP_TAG(PT_STRING8, 0x8002));
        Put32(b, kKestArea + 24, uint32_t(3 * 16));
    });
    auto record = [&add](const char* what, ULONG tag, uint32_t first, uint32_t second) {
        add(what, [=](Bytes& b) {
            Put32(b, kKestArea + 16, tag);
            Put32(b, kKestArea + 24, first);
            Put32(b, kKestArea + 28, second);
        });
    };
    record("binary whose length runs past the area", PROP_TAG(PT_BINARY, 1), 6, 48);
    record("binary offset plus length wrapping 32 bits", PROP_TAG(PT_BINARY, 1), 0x20, 0xFFFFFFF0);
    record("element count times size that wraps 32 bits", PROP_TAG(PT_MV_LONG, 1), 0x40000001, 0);
    record("element array one byte past the area", PROP_TAG(PT_MV_I2, 1), 3, 48);
    record("largest element count", PROP_TAG(PT_MV_BINARY, 1), 0xFFFFFFFF, 0);
    record("string element offset past the area", PROP_TAG(PT_MV_STRING8, 1), 1, 48);  // element holds "SRV1" bytes
    record("GUID past the area", PROP_TAG(PT_CLSID, 1), 48, 0);
    record("unicode string without a terminator inside the area", PROP_TAG(PT_UNICODE, 1), 50, 0);
    record("PT_UNSPECIFIED", PROP_TAG(PT_UNSPECIFIED, 1), 0, 0);
    record("PT_NULL", PROP_TAG(PT_NULL, 1), 0, 0);
    record("PT_OBJECT", PROP_TAG(PT_OBJECT, 1), 0, 0);
    record("multi-valued boolean", PROP_TAG(MV_FLAG | PT_BOOLEAN, 1), 0, 0);
    record("multi-valued error", PROP_TAG(MV_FLAG | PT_ERROR, 1), 0, 0);
    record("unknown type", PROP_TAG(0x0999, 1), 0, 0);
    return cases;
}

TEST_F(SectionBlob, MalformedBlobsAreRefusedWithoutOutput)
{
    for (const RefusedCase& refused : RefusedCases()) {
        SCOPED_TRACE(refused.what);
        // A copy of exactly the blob's size, so reading past it is caught.
        std::vector<BYTE> exact(refused.blob.begin(), refused.blob.end());
        const BYTE* lpb = exact.empty() ? reinterpret_cast<const BYTE*>("") : exact.data();
        auto* sentinelName = reinterpret_cast<LPSTR>(0x10);
        auto* sentinelProps = reinterpret_cast<LPSPropValue>(0x20);
        LPSTR lpszName = sentinelName;
        ULONG cValues = 99;
        LPSPropValue lpProps = sentinelProps;
        EXPECT_EQ(HrDecodeSectionBlobA(static_cast<ULONG>(exact.size()), lpb, &lpszName, &cValues, &lpProps), E_FAIL);
        EXPECT_EQ(lpszName, sentinelName);
        EXPECT_EQ(cValues, 99u);
        EXPECT_EQ(lpProps, sentinelProps);
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
    }
}

// A blob laid out by hand: "Kest", the three fields, the records and then the data, so
// that records can point at whatever data a case wants, shared or not.
struct HandRecord {
    ULONG ulTag;
    uint32_t first;   // offset, count or byte count, by the type
    uint32_t second;  // offset of the bytes or the element array
};
Bytes HandBlob(const std::vector<HandRecord>& records, const Bytes& data)
{
    Bytes blob = {'K', 0, 'e', 0, 's', 0, 't', 0, 0, 0};
    blob.resize(blob.size() + 12);
    Put32(blob, 10, simhost::section_blob::marker);
    Put32(blob, 14, simhost::section_blob::version);
    Put32(blob, 18, static_cast<uint32_t>(records.size()));
    for (const HandRecord& record : records) {
        size_t at = blob.size();
        blob.resize(at + 16);
        Put32(blob, at, record.ulTag);
        Put32(blob, at + 8, record.first);
        Put32(blob, at + 12, record.second);
    }
    blob.insert(blob.end(), data.begin(), data.end());
    return blob;
}

// Where the data of HandBlob starts in the value area, for n records.
uint32_t IbData(size_t cRecords) { return static_cast<uint32_t>(16 * cRecords); }

TEST_F(SectionBlob, DecodingCostsNoMoreMemoryThanTheBlobsOwnSize)
{
    // Many values that all point at one large target: the bytes each value takes are
    // counted against the value area before anything is copied for it, so the second use
    // of the target is refused instead of being copied a thousand times.
    const uint32_t cShared = 1000;
    const uint32_t cbTarget = 16 * 1024;
    Bytes text(cbTarget, 'a');
    text.back() = 0;
    Bytes wide(cbTarget, 'w');
    wide[cbTarget - 2] = wide[cbTarget - 1] = 0;
    Bytes longs(4 * 1024, 0);
    auto shared = [&](ULONG ulType, uint32_t first, uint32_t second, const Bytes& target) {
        return HandBlob(std::vector<HandRecord>(cShared, {PROP_TAG(ulType, 1), first, second}), target);
    };
    // One value of a thousand string elements that all point at the string behind them.
    Bytes elements(4 * cShared);
    for (uint32_t i = 0; i < cShared; ++i) Put32(elements, 4 * i, IbData(1) + 4 * cShared);
    elements.insert(elements.end(), text.begin(), text.end());

    struct Case {
        const char* what;
        Bytes blob;
        HRESULT hr;
    } cases[] = {
        {"strings sharing one string", shared(PT_STRING8, IbData(cShared), 0, text), E_FAIL},
        {"unicode strings sharing one string", shared(PT_UNICODE, IbData(cShared), 0, wide), E_FAIL},
        {"binaries sharing their bytes", shared(PT_BINARY, cbTarget, IbData(cShared), text), E_FAIL},
        {"element arrays sharing one array", shared(PT_MV_LONG, 1024, IbData(cShared), longs), E_FAIL},
        {"string elements sharing one string", HandBlob({{PROP_TAG(PT_MV_STRING8, 1), cShared, IbData(1)}}, elements),
         E_FAIL},
        // What a well-formed blob costs at most: binary elements of no bytes take more in
        // memory than in the blob, each a count and a pointer.
        {"empty binary elements", HandBlob({{PROP_TAG(PT_MV_BINARY, 1), cShared, IbData(1)}}, Bytes(8 * cShared, 0)),
         S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simhost::mapi::reset_peak_bytes();
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        EXPECT_EQ(HrDecodeSectionBlob(static_cast<ULONG>(c.blob.size()), c.blob.data(), nullptr, &cValues, &lpProps), c.hr);
        MAPIFreeBuffer(lpProps);
        EXPECT_LE(simhost::mapi::peak_bytes(), 3 * c.blob.size());
    }
}

TEST_F(SectionBlob, EveryAllocationFailureIsReturnedAndFreesTheRest)
{
    char text[] = "x";
    LPSTR strings[] = {text, text};
    std::vector<SPropValue> values = {String8(1, "a"), Long(2, 3)};
    SPropValue multi{PROP_TAG(PT_MV_STRING8, 3), 0, {}};
    multi.Value.MVszA = {2, strings};
    values.push_back(multi);
    Bytes blob = simhost::section_blob::encode(u"Kest", values);

    // The name, its ANSI copy and the values: one buffer each, nothing chained.
    for (unsigned skip = 0;; ++skip) {
        simhost::faults::inject("MAPIAllocateBuffer", {}, skip);
        LPSTR lpszName = nullptr;
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        HRESULT hr = HrDecodeSectionBlobA(static_cast<ULONG>(blob.size()), blob.data(), &lpszName, &cValues, &lpProps);
        simhost::faults::clear();
        if (hr == S_OK) {
            EXPECT_STREQ(lpszName, "Kest");
            EXPECT_STREQ(lpProps[2].Value.MVszA.lppszA[1], "x");
            MAPIFreeBuffer(lpszName);
            MAPIFreeBuffer(lpProps);
            EXPECT_EQ(skip, 3u);
            break;
        }
        EXPECT_EQ(hr, MAPI_E_NOT_ENOUGH_MEMORY) << skip;
        EXPECT_EQ(lpszName, nullptr);
        EXPECT_EQ(lpProps, nullptr);
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u) << skip;
    }
}

TEST_F(SectionBlob, AnsiNameFollowsTheCodePage)
{
    std::vector<SPropValue> values = {Long(1, 5)};
    struct Case {
        std::u16string name;
        std::string ansi;
    } cases[] = {
        {u"KestData", "KestData"},
        {u"K\u00e9st", "K\xe9st"},
        {u"Ke\u0301st", "K\xe9st"},   // a letter and its combining accent become one
        {u"\u20ac", "\x80"},
        {u"\u0100", "?"},             // not in the code page
        {u"", ""},
    };
    for (const Case& c : cases) {
        Bytes blob = simhost::section_blob::encode(c.name, values);
        LPSTR lpszName = nullptr;
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        ASSERT_EQ(HrDecodeSectionBlobA(static_cast<ULONG>(blob.size()), blob.data(), &lpszName, &cValues, &lpProps), S_OK);
        EXPECT_EQ(std::string(lpszName), c.ansi);
        EXPECT_EQ(cValues, 1u);
        MAPIFreeBuffer(lpszName);
        MAPIFreeBuffer(lpProps);
    }
}

TEST_F(SectionBlob, WithoutTheNameNothingButTheValuesIsAllocated)
{
    Bytes blob = KestData();
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    ASSERT_EQ(HrDecodeSectionBlobA(static_cast<ULONG>(blob.size()), blob.data(), nullptr, &cValues, &lpProps), S_OK);
    EXPECT_EQ(simhost::mapi::live_buffers(), 1u);
    MAPIFreeBuffer(lpProps);
}

}  // namespace
