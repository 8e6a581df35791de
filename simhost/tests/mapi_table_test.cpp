// In-memory tables: columns, property restriction, sort, cursor, and HrQueryAllRows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/mapi_util.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

// Exercises an in-memory MAPI table built from rows of property values, read through the table's
// own methods and through HrQueryAllRows. The first fixture builds three rows in SetUp, and
// names() reads their name column with an optional restriction and sort. The tests cover column
// order, property restrictions, sorting, cursor seeks, allocation failures injected through
// simhost::faults, and QueryInterface. A second fixture with 300 rows tests how HrQueryAllRows
// reads from the start, its row limit and its failures. Both fixtures release the table before
// calling MapiLeakCheck::TearDown.
constexpr ULONG kName = PROP_TAG(PT_STRING8, 0x3001);
constexpr ULONG kDefault = PROP_TAG(PT_BOOLEAN, 0x3400);
constexpr ULONG kEntryId = PROP_TAG(PT_BINARY, 0x0FFF);
constexpr ULONG kDelivered = PROP_TAG(PT_SYSTIME, 0x0E06);

// The value only points at the caller's characters, so the string must outlive the property;
// string literals do.
SPropValue text(ULONG tag, const char* value)
{
    SPropValue prop{tag, 0, {}};
    prop.Value.lpszA = const_cast<LPSTR>(value);
    return prop;
}
SPropValue boolean(ULONG tag, bool value)
{
    SPropValue prop{tag, 0, {}};
    prop.Value.b = value ? 1 : 0;
    return prop;
}
// Only the low half of the FILETIME is set, so times order by `low`: Charlie (100) comes before
// alpha (300).
SPropValue systime(ULONG tag, uint32_t low)
{
    SPropValue prop{tag, 0, {}};
    prop.Value.ft = {low, 0};
    return prop;
}

// Backing bytes for the two-byte entry IDs; they are global so the binary values still point at
// live memory after SetUp returns.
BYTE g_entry[3][2] = {{0xA1, 0}, {0xB2, 0}, {0xC3, 0}};

SPropValue entry(int index)
{
    SPropValue prop{kEntryId, 0, {}};
    prop.Value.bin = {2, g_entry[index]};
    return prop;
}

class MapiTable : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        // Three stores; "bravo" has no delivery time, "Charlie" is the default.
        std::vector<std::vector<SPropValue>> rows = {
            {text(kName, "alpha"), boolean(kDefault, false), entry(0), systime(kDelivered, 300)},
            {text(kName, "bravo"), entry(1)},
            {text(kName, "Charlie"), boolean(kDefault, true), entry(2), systime(kDelivered, 100)},
        };
        // The initial view shows the name and the entry ID; names() replaces it with the name
        // alone.
        const ULONG columns[] = {kName, kEntryId};
        table_ = simhost::mapi::new_memory_table(rows, columns);
    }
    void TearDown() override
    {
        // The fixture must hold the table's only reference by now, so a test that keeps an extra
        // reference fails here.
        EXPECT_EQ(UlRelease(table_), 0u);
        MapiLeakCheck::TearDown();
    }

    // The first column of each row, as text, through HrQueryAllRows.
    std::vector<std::string> names(LPSRestriction restriction = nullptr, LPSSortOrderSet sort = nullptr)
    {
        // With a single column, lpProps[0] of each row is always the name, whatever the table's
        // current view.
        SizedSPropTagArray<1> columns = {1, {kName}};
        LPSRowSet rows = nullptr;
        EXPECT_EQ(HrQueryAllRows(table_, columns.get(), restriction, sort, 0, &rows), S_OK);
        std::vector<std::string> result;
        // The null check keeps the loop from reading rows when HrQueryAllRows has failed and left
        // no row set.
        for (ULONG row = 0; rows != nullptr && row < rows->cRows; ++row)
            result.emplace_back(rows->aRow[row].lpProps[0].Value.lpszA);
        FreeProws(rows);
        return result;
    }

    LPMAPITABLE table_ = nullptr;
};

TEST_F(MapiTable, ColumnsComeInOrderAndMissingOnesAsNotFound)
{
    // PT_UNSPECIFIED asks for the name in its stored type, so it comes back tagged kName. Absent
    // properties come back as PT_ERROR carrying MAPI_E_NOT_FOUND.
    SizedSPropTagArray<3> columns = {3, {kDelivered, PROP_TAG(PT_UNSPECIFIED, PROP_ID(kName)), kDefault}};
    ASSERT_EQ(table_->SetColumns(columns.get(), 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table_->QueryRows(10, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 3u);
    // Without a sort, rows keep their build order, so row 1 is "bravo", which has neither a
    // delivery time nor a default flag.
    const SRow& bravo = rows->aRow[1];
    ASSERT_EQ(bravo.cValues, 3u);
    EXPECT_EQ(bravo.lpProps[0].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(kDelivered)));
    EXPECT_EQ(bravo.lpProps[0].Value.err, MAPI_E_NOT_FOUND);
    EXPECT_EQ(bravo.lpProps[1].ulPropTag, kName);
    EXPECT_STREQ(bravo.lpProps[1].Value.lpszA, "bravo");
    EXPECT_EQ(bravo.lpProps[2].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(kDefault)));
    EXPECT_EQ(rows->aRow[2].lpProps[2].Value.b, 1);
    FreeProws(rows);
}

TEST_F(MapiTable, PropertyRestrictionKeepsMatchingRowsOnly)
{
    SPropValue isDefault = boolean(kDefault, true);
    SRestriction restriction{RES_PROPERTY, {{RELOP_EQ, kDefault, &isDefault}}};
    // The restriction given to HrQueryAllRows stays on the table: GetRowCount then counts only the
    // one matching row.
    EXPECT_EQ(names(&restriction), (std::vector<std::string>{"Charlie"}));
    ULONG count = 0;
    ASSERT_EQ(table_->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 1u);

    // A row without the property satisfies no relation, not even "not equal".
    restriction.res.resProperty.relop = RELOP_NE;
    // alpha (false) differs from true and Charlie equals it, while bravo has no flag and is
    // dropped, so only alpha is left.
    EXPECT_EQ(names(&restriction), (std::vector<std::string>{"alpha"}));

    // Strings compare without regard to letter case.
    SPropValue bravo = text(kName, "BRAVO");
    SRestriction byName{RES_PROPERTY, {{RELOP_GE, kName, &bravo}}};
    // Compared by byte value, "alpha" would pass, because 'a' sorts after 'B'. Ignoring case,
    // alpha < BRAVO <= bravo <= Charlie.
    EXPECT_EQ(names(&byName), (std::vector<std::string>{"bravo", "Charlie"}));

    // A null restriction clears the one left over from the earlier names() calls.
    ASSERT_EQ(table_->Restrict(nullptr, 0), S_OK);
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(MapiTable, RestrictionsNotOfferedFailAndKeepTheView)
{
    SPropValue isDefault = boolean(kDefault, true);
    SRestriction restriction{RES_PROPERTY, {{RELOP_EQ, kDefault, &isDefault}}};
    ASSERT_EQ(table_->Restrict(&restriction, 0), S_OK);

    // Each refused restriction returns MAPI_E_TOO_COMPLEX, and the final count of 1 shows the
    // earlier restriction still applies.
    SRestriction other{0 /* a conjunction */, {{RELOP_EQ, kDefault, &isDefault}}};
    EXPECT_EQ(table_->Restrict(&other, 0), MAPI_E_TOO_COMPLEX);
    SPropValue mismatched = text(kName, "x");
    SRestriction typeMismatch{RES_PROPERTY, {{RELOP_EQ, kDefault, &mismatched}}};
    EXPECT_EQ(table_->Restrict(&typeMismatch, 0), MAPI_E_TOO_COMPLEX);
    SRestriction regex{RES_PROPERTY, {{6, kDefault, &isDefault}}};
    EXPECT_EQ(table_->Restrict(&regex, 0), MAPI_E_TOO_COMPLEX);

    ULONG count = 0;
    ASSERT_EQ(table_->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 1u);
}

TEST_F(MapiTable, SortIsStableWithMissingKeysLast)
{
    // Fields are the sort count, category count, expanded count and the sorts. Ascending gives
    // Charlie(100), alpha(300), then bravo with no key.
    SizedSSortOrderSet<1> byTime = {1, 0, 0, {{kDelivered, TABLE_SORT_ASCEND}}};
    EXPECT_EQ(names(nullptr, byTime.get()), (std::vector<std::string>{"Charlie", "alpha", "bravo"}));
    byTime.aSort[0].ulOrder = TABLE_SORT_DESCEND;
    // Descending reverses only the rows that have the key; bravo still comes last.
    EXPECT_EQ(names(nullptr, byTime.get()), (std::vector<std::string>{"alpha", "Charlie", "bravo"}));
    SizedSSortOrderSet<1> byName = {1, 0, 0, {{kName, TABLE_SORT_DESCEND}}};
    // Names sort without regard to case, so descending gives Charlie, bravo, alpha.
    EXPECT_EQ(names(nullptr, byName.get()), (std::vector<std::string>{"Charlie", "bravo", "alpha"}));

    // Any categories make SortTable refuse the sort.
    SizedSSortOrderSet<1> categorised = {1, 1, 0, {{kName, TABLE_SORT_ASCEND}}};
    EXPECT_EQ(table_->SortTable(categorised.get(), 0), MAPI_E_TOO_COMPLEX);
}

TEST_F(MapiTable, CursorMovesWithReadsAndSeeks)
{
    LPSRowSet rows = nullptr;
    // TBL_NOADVANCE leaves the cursor at 0, so the next read returns the same two rows and moves
    // the cursor to 2.
    ASSERT_EQ(table_->QueryRows(2, TBL_NOADVANCE, &rows), S_OK);
    EXPECT_EQ(rows->cRows, 2u);
    FreeProws(rows);
    ASSERT_EQ(table_->QueryRows(2, 0, &rows), S_OK);
    EXPECT_EQ(rows->cRows, 2u);
    FreeProws(rows);
    ASSERT_EQ(table_->QueryRows(2, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszA, "Charlie");
    FreeProws(rows);
    // At the end, a read still succeeds and returns an empty row set.
    ASSERT_EQ(table_->QueryRows(2, 0, &rows), S_OK);
    EXPECT_EQ(rows->cRows, 0u);
    FreeProws(rows);

    LONG sought = 0;
    // From the end (3), -2 lands on row 1. From there, -5 is clamped at row 0, so the cursor moves
    // only -1. From the beginning, 7 is clamped at 3.
    ASSERT_EQ(table_->SeekRow(BOOKMARK_END, -2, &sought), S_OK);
    EXPECT_EQ(sought, -2);
    ASSERT_EQ(table_->SeekRow(BOOKMARK_CURRENT, -5, &sought), S_OK);
    EXPECT_EQ(sought, -1);
    ASSERT_EQ(table_->SeekRow(BOOKMARK_BEGINNING, 7, &sought), S_OK);
    EXPECT_EQ(sought, 3);
    EXPECT_EQ(table_->SeekRow(42, 0, &sought), MAPI_E_INVALID_BOOKMARK);
    // A negative count is refused, and no row set is handed out.
    EXPECT_EQ(table_->QueryRows(-1, 0, &rows), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(rows, nullptr);
}

TEST_F(MapiTable, FailedReadKeepsTheCursorAndLeaksNothing)
{
    // The row set, then the first row, then the second row's values fail in turn.
    for (unsigned skip = 0; skip < 3; ++skip) {
        // Per the comment above, each value of `skip` makes a different allocation of the read
        // fail: the row set, a row, or row values.
        simhost::faults::inject("MAPIAllocateBuffer", {}, skip);
        LPSRowSet rows = nullptr;
        EXPECT_EQ(table_->QueryRows(3, 0, &rows), MAPI_E_NOT_ENOUGH_MEMORY) << skip;
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
    }
    // After the failed reads, all three rows can still be read.
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(MapiTable, QueryInterfaceAnswersForTheTableOnly)
{
    LPVOID same = nullptr;
    ASSERT_EQ(table_->QueryInterface(IID_IMAPITable, &same), S_OK);
    EXPECT_EQ(same, table_);
    // QueryInterface adds a reference, so releasing it leaves the fixture's one.
    EXPECT_EQ(UlRelease(same), 1u);
    const IID other = {0x00020303, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // The out pointer starts non-null so the test can see it cleared on E_NOINTERFACE.
    LPVOID none = table_;
    EXPECT_EQ(table_->QueryInterface(other, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST(MapiTableBuild, ValuesOfUnknownTypeAreRefused)
{
    std::vector<std::vector<SPropValue>> rows = {{SPropValue{PROP_TAG(0x0999, 1), 0, {}}}};
    // An unknown property type makes construction throw and leaves no live object behind.
    EXPECT_THROW(simhost::mapi::new_memory_table(rows, {}), std::invalid_argument);
    EXPECT_EQ(simhost::mapi::live_objects(), 0u);
}

class MapiQueryAllRows : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        // More rows than one batch of the reader holds.
        std::vector<std::vector<SPropValue>> rows;
        // Each row holds its own index, so the order of the rows read back can be checked.
        for (LONG i = 0; i < 300; ++i) {
            SPropValue value{PROP_TAG(PT_LONG, 0x6001), 0, {}};
            value.Value.l = i;
            rows.push_back({value});
        }
        const ULONG columns[] = {PROP_TAG(PT_LONG, 0x6001)};
        table_ = simhost::mapi::new_memory_table(rows, columns);
    }
    void TearDown() override
    {
        UlRelease(table_);
        MapiLeakCheck::TearDown();
    }
    LPMAPITABLE table_ = nullptr;
};

TEST_F(MapiQueryAllRows, ReadsEveryRowFromTheBeginning)
{
    LONG sought = 0;
    // The cursor is parked at the end, yet HrQueryAllRows still returns all 300 rows from the
    // first one.
    ASSERT_EQ(table_->SeekRow(BOOKMARK_END, 0, &sought), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(HrQueryAllRows(table_, nullptr, nullptr, nullptr, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 300u);
    for (ULONG row = 0; row < rows->cRows; ++row) ASSERT_EQ(rows->aRow[row].lpProps[0].Value.l, LONG(row));
    FreeProws(rows);
}

TEST_F(MapiQueryAllRows, RowLimitAndFailuresHandOutNothing)
{
    // Starts the out pointer at a non-null value so the test shows it is set to null on failure.
    LPSRowSet rows = reinterpret_cast<LPSRowSet>(1);
    // The limit is inclusive: 299 refuses 300 rows, and 300 accepts them.
    EXPECT_EQ(HrQueryAllRows(table_, nullptr, nullptr, nullptr, 299, &rows), MAPI_E_TABLE_TOO_BIG);
    EXPECT_EQ(rows, nullptr);
    ASSERT_EQ(HrQueryAllRows(table_, nullptr, nullptr, nullptr, 300, &rows), S_OK);
    FreeProws(rows);

    // A failure in the first batch, in the second, in the empty last one and in the final row set.
    for (unsigned skip : {0u, 5u, 270u, 302u, 303u}) {
        simhost::faults::inject("MAPIAllocateBuffer", {}, skip);
        rows = reinterpret_cast<LPSRowSet>(1);
        EXPECT_EQ(HrQueryAllRows(table_, nullptr, nullptr, nullptr, 0, &rows), MAPI_E_NOT_ENOUGH_MEMORY) << skip;
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
        // Drops the injected fault before the next pass.
        simhost::faults::clear();
    }
}

}  // namespace
