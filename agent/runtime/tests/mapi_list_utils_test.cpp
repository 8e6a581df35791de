// Entry-ID lists, the one-entry address list and the separator split.
#include "mapi_list_utils.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using MapiLists = simhost::testing::MapiLeakCheck;

// One input, its separator set and the tokens it must split into.
struct SplitCase {
    const char* string;
    const char* separators;
    std::vector<std::string> tokens;
};

TEST_F(MapiLists, SplitGivesTheTokensInOrder)
{
    // Runs of separators collapse, and leading or trailing ones give no empty token, so "a;,;b"
    // splits into a and b. A null or empty separator set leaves the string whole.
    const SplitCase cases[] = {
        {"Recipients\\\\Sales", "\\", {"Recipients", "Sales"}},
        {"\\Recipients\\", "\\", {"Recipients"}},
        {"Recipients", "\\", {"Recipients"}},
        {"a\\b", nullptr, {"a\\b"}},
        {"a\\b", "", {"a\\b"}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"a;,;b", ",;", {"a", "b"}},
        {" x y ", " ", {"x", "y"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.string);
        ULONG cTokens = 0;
        LPSTR* rgpszTokens = nullptr;
        ASSERT_EQ(HrSplitOnSeparators(c.string, c.separators, &cTokens, &rgpszTokens), S_OK);
        ASSERT_NE(rgpszTokens, nullptr);
        // Copies the cTokens strings out before the buffer is freed.
        std::vector<std::string> tokens(rgpszTokens, rgpszTokens + cTokens);
        EXPECT_EQ(tokens, c.tokens);
        // The array carries a null pointer after its last token.
        EXPECT_EQ(rgpszTokens[cTokens], nullptr);
        // The array and its tokens make up a single live buffer, so the one MAPIFreeBuffer below
        // releases everything.
        EXPECT_EQ(simhost::mapi::live_buffers(), 1u);
        MAPIFreeBuffer(rgpszTokens);
    }
}

TEST_F(MapiLists, SplitOfNothingButSeparatorsStillHandsOutABuffer)
{
    // Starting at 9 shows the count is reset to 0.
    ULONG cTokens = 9;
    LPSTR* rgpszTokens = nullptr;
    ASSERT_EQ(HrSplitOnSeparators(",;,", ",;", &cTokens, &rgpszTokens), S_OK);
    EXPECT_EQ(cTokens, 0u);
    ASSERT_NE(rgpszTokens, nullptr);
    // Even with no tokens, a null-terminated array is handed out.
    EXPECT_EQ(rgpszTokens[0], nullptr);
    MAPIFreeBuffer(rgpszTokens);

    // An empty input, unlike one made only of separators, hands out no buffer at all.
    ASSERT_EQ(HrSplitOnSeparators("", ",", &cTokens, &rgpszTokens), S_OK);
    EXPECT_EQ(cTokens, 0u);
    EXPECT_EQ(rgpszTokens, nullptr);
}

TEST_F(MapiLists, FailedSplitHandsOutNothing)
{
    simhost::faults::inject("MAPIAllocateBuffer");
    ULONG cTokens = 9;
    // A non-null start value shows the output is reset to nullptr on failure.
    auto* sentinel = reinterpret_cast<LPSTR*>(0x10);
    LPSTR* rgpszTokens = sentinel;
    EXPECT_EQ(HrSplitOnSeparators("a,b", ",", &cTokens, &rgpszTokens), E_OUTOFMEMORY);
    EXPECT_EQ(cTokens, 0u);
    EXPECT_EQ(rgpszTokens, nullptr);
}

// Builds each string from exactly cb bytes, so single-byte entries compare exactly.
std::vector<std::string> Entries(LPENTRYLIST lpList)
{
    std::vector<std::string> entries;
    for (ULONG i = 0; i < lpList->cValues; ++i)
        entries.emplace_back(reinterpret_cast<const char*>(lpList->lpbin[i].lpb), lpList->lpbin[i].cb);
    return entries;
}

TEST_F(MapiLists, EntryIdListHoldsCopiesInOrder)
{
    BYTE entry[] = {'a', 'b'};
    LPENTRYLIST lpList = nullptr;
    ASSERT_EQ(HrNewEntryIdList(2, entry, &lpList), S_OK);
    // Changing the source after each call shows the list keeps copies: its entries are ab, cb and
    // the single byte d.
    entry[0] = 'c';
    ASSERT_EQ(HrAddToEntryIdList(2, entry, lpList), S_OK);
    entry[0] = 'd';
    ASSERT_EQ(HrAddToEntryIdList(1, entry, lpList), S_OK);
    entry[0] = 'x';
    EXPECT_EQ(Entries(lpList), (std::vector<std::string>{"ab", "cb", "d"}));
    // The list, its entry array and the three copies.
    EXPECT_EQ(simhost::mapi::live_buffers(), 5u);

    EXPECT_EQ(HrFreeEntryIdList(&lpList), S_OK);
    EXPECT_EQ(lpList, nullptr);
    // Freeing an already emptied list, or passing no list at all, still succeeds.
    EXPECT_EQ(HrFreeEntryIdList(&lpList), S_OK);
    EXPECT_EQ(HrFreeEntryIdList(nullptr), S_OK);
}

TEST_F(MapiLists, FailedAppendLeavesTheListAsItWas)
{
    BYTE first[] = {1};
    BYTE second[] = {2};
    LPENTRYLIST lpList = nullptr;
    ASSERT_EQ(HrNewEntryIdList(1, first, &lpList), S_OK);
    // Kept to show that a failed append never swaps in a new array.
    SBinary* lpbinBefore = lpList->lpbin;
    // The copy of the entry ID, then the new entry array.
    for (unsigned skip : {0u, 1u}) {
        simhost::faults::inject("MAPIAllocateBuffer", {}, skip);
        EXPECT_EQ(HrAddToEntryIdList(1, second, lpList), E_OUTOFMEMORY);
        simhost::faults::clear();
        EXPECT_EQ(lpList->cValues, 1u);
        EXPECT_EQ(lpList->lpbin, lpbinBefore);
        // The list, its array and the first copy: a failed append leaves nothing of its own
        // behind.
        EXPECT_EQ(simhost::mapi::live_buffers(), 3u);
    }
    // With no fault injected, the same append succeeds and grows the array.
    ASSERT_EQ(HrAddToEntryIdList(1, second, lpList), S_OK);
    EXPECT_EQ(Entries(lpList), (std::vector<std::string>{"\x01", "\x02"}));
    // A list that has room for more: only the copy can fail, and the list stays as it was.
    ASSERT_EQ(HrAddToEntryIdList(1, first, lpList), S_OK);
    simhost::faults::inject("MAPIAllocateBuffer");
    EXPECT_EQ(HrAddToEntryIdList(1, second, lpList), E_OUTOFMEMORY);
    simhost::faults::clear();
    // The failed append left the three earlier entries untouched.
    EXPECT_EQ(Entries(lpList), (std::vector<std::string>{"\x01", "\x02", "\x01"}));
    HrFreeEntryIdList(&lpList);
}

// A long list holds every entry in order and, freed, leaves nothing behind.
TEST_F(MapiLists, LongEntryIdListKeepsItsEntriesInOrder)
{
    LPENTRYLIST lpList = nullptr;
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        std::string entry = std::to_string(i);
        auto* lpb = reinterpret_cast<const BYTE*>(entry.data());
        auto cb = static_cast<ULONG>(entry.size());
        // The first entry creates the list; the other 999 are appended.
        ASSERT_EQ(lpList == nullptr ? HrNewEntryIdList(cb, lpb, &lpList) : HrAddToEntryIdList(cb, lpb, lpList), S_OK);
        expected.push_back(entry);
    }
    EXPECT_EQ(Entries(lpList), expected);
    // The list, its entry array and the copies.
    EXPECT_EQ(simhost::mapi::live_buffers(), 1002u);
    HrFreeEntryIdList(&lpList);
    EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
}

TEST_F(MapiLists, FailedNewListHandsOutNothing)
{
    BYTE entry[] = {1};
    // Each skip fails a different one of the allocations HrNewEntryIdList makes.
    for (unsigned skip : {0u, 1u, 2u}) {
        simhost::faults::inject("MAPIAllocateBuffer", {}, skip);
        auto* sentinel = reinterpret_cast<LPENTRYLIST>(0x10);
        LPENTRYLIST lpList = sentinel;
        EXPECT_EQ(HrNewEntryIdList(1, entry, &lpList), E_OUTOFMEMORY);
        EXPECT_EQ(lpList, nullptr);
        // Whichever allocation fails, the ones made before it are released.
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
        simhost::faults::clear();
    }
}

TEST_F(MapiLists, OneEntryAddressListHoldsADuplicate)
{
    char name[] = "Alice Archer";
    SPropValue props[2] = {{PROP_TAG(PT_STRING8, 0x3001), 0, {}}, {PROP_TAG(PT_LONG, 0x0C15), 0, {}}};
    props[0].Value.lpszA = name;
    props[1].Value.l = 1;
    LPADRLIST lpAdrList = nullptr;
    ASSERT_EQ(HrMakeOneEntryAdrList(2, props, &lpAdrList), S_OK);
    // Changing the source name after the call shows the string was copied.
    name[0] = 'X';
    ASSERT_EQ(lpAdrList->cEntries, 1u);
    const ADRENTRY& entry = lpAdrList->aEntries[0];
    EXPECT_EQ(entry.ulReserved1, 0u);
    ASSERT_EQ(entry.cValues, 2u);
    // The entry holds its own property array, not the caller's.
    EXPECT_NE(entry.rgPropVals, props);
    EXPECT_STREQ(entry.rgPropVals[0].Value.lpszA, "Alice Archer");
    EXPECT_EQ(entry.rgPropVals[1].Value.l, 1);
    // Two live buffers remain until FreePadrlist frees the list with its properties.
    EXPECT_EQ(simhost::mapi::live_buffers(), 2u);
    FreePadrlist(lpAdrList);
}

TEST_F(MapiLists, FailedAddressListHandsOutNothing)
{
    SPropValue prop{PROP_TAG(PT_LONG, 0x0C15), 0, {}};
    struct {
        unsigned skip;
        HRESULT expected;
    } cases[] = {{0, E_FAIL}, {1, E_OUTOFMEMORY}};
    for (const auto& c : cases) {
        simhost::faults::inject("MAPIAllocateBuffer", {}, c.skip);
        auto* sentinel = reinterpret_cast<LPADRLIST>(0x10);
        LPADRLIST lpAdrList = sentinel;
        EXPECT_EQ(HrMakeOneEntryAdrList(1, &prop, &lpAdrList), c.expected);
        EXPECT_EQ(lpAdrList, nullptr);
        // Neither failure leaks a buffer or hands out a list.
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
        simhost::faults::clear();
    }
    // A property whose type the function does not handle is refused with E_FAIL.
    SPropValue unknown{PROP_TAG(0x0999, 1), 0, {}};
    LPADRLIST lpAdrList = nullptr;
    EXPECT_EQ(HrMakeOneEntryAdrList(1, &unknown, &lpAdrList), E_FAIL);
}

}  // namespace
