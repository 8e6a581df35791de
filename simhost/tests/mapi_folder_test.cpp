// Folders through MAPI: contents tables sorted by delivery time and read in batches,
// hierarchy tables, creating folders, and moving and deleting messages.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "machine/database.h"
#include "mapi/store_entry_id.h"
#include "store_fixture.h"

namespace {

using simhost::testing::kAliceDn;

class MapiFolder : public simhost::testing::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        agent = open_default_store();
        ASSERT_EQ(open_mailbox(agent, kAliceDn, &alice), S_OK);
        top = open<IMAPIFolder>(alice, binary_property(alice, PR_IPM_SUBTREE_ENTRYID), MAPI_FOLDER);
        inbox = child_folder(top, "Inbox");
        ASSERT_NE(inbox, nullptr);
    }
    void TearDown() override
    {
        for (IUnknown* object : std::initializer_list<IUnknown*>{inbox, top, alice, agent}) UlRelease(object);
        StoreTest::TearDown();
    }

    struct Row {
        std::vector<BYTE> entry_id;
        std::string subject;
        std::optional<int64_t> delivered;
        std::optional<ULONG> size;
    };

    static std::vector<Row> rows_of(LPSRowSet rows)
    {
        std::vector<Row> read;
        for (ULONG index = 0; index < rows->cRows; ++index) {
            const SPropValue* values = rows->aRow[index].lpProps;
            Row row;
            row.entry_id.assign(values[0].Value.bin.lpb, values[0].Value.bin.lpb + values[0].Value.bin.cb);
            if (values[1].ulPropTag == PR_MESSAGE_DELIVERY_TIME)
                row.delivered = static_cast<int64_t>(uint64_t{values[1].Value.ft.dwHighDateTime} << 32 |
                                                     values[1].Value.ft.dwLowDateTime);
            if (values[2].ulPropTag == PR_MESSAGE_SIZE) row.size = values[2].Value.ul;
            if (values[3].ulPropTag == PR_SUBJECT) row.subject = values[3].Value.lpszA;
            read.push_back(std::move(row));
        }
        return read;
    }

    // The folder's contents table with the columns rows_of reads, sorted by delivery time
    // or in arrival order; null when it cannot be had.
    static LPMAPITABLE contents_table(LPMAPIFOLDER folder, bool sorted, ULONG flags = 0)
    {
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(folder->GetContentsTable(flags, &table), S_OK);
        if (table == nullptr) return nullptr;
        SizedSPropTagArray<4> columns{4, {PR_ENTRYID, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_SIZE, PR_SUBJECT}};
        EXPECT_EQ(table->SetColumns(columns.get(), 0), S_OK);
        SizedSSortOrderSet<1> order{1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_ASCEND}}};
        if (sorted) {
            EXPECT_EQ(table->SortTable(order.get(), 0), S_OK);
        }
        return table;
    }

    // The folder's rows sorted by delivery time, read `batch` at a time.
    std::vector<Row> sorted_contents(LPMAPIFOLDER folder, LONG batch = 50)
    {
        LPMAPITABLE table = contents_table(folder, true, MAPI_DEFERRED_ERRORS);
        EXPECT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
        std::vector<Row> all;
        while (true) {
            LPSRowSet rows = nullptr;
            EXPECT_EQ(table->QueryRows(batch, 0, &rows), S_OK);
            auto read = rows_of(rows);
            FreeProws(rows);
            if (read.empty()) break;
            all.insert(all.end(), read.begin(), read.end());
        }
        UlRelease(table);
        return all;
    }

    static std::vector<std::string> subjects(const std::vector<Row>& rows)
    {
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row.subject);
        return names;
    }

    // Each message's search key and entry ID by its subject.
    static std::map<std::string, std::pair<std::vector<BYTE>, std::vector<BYTE>>> keys_of(LPMAPIFOLDER folder)
    {
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(folder->GetContentsTable(0, &table), S_OK);
        SizedSPropTagArray<3> columns{3, {PR_SUBJECT, PR_SEARCH_KEY, PR_ENTRYID}};
        EXPECT_EQ(table->SetColumns(columns.get(), 0), S_OK);
        LPSRowSet rows = nullptr;
        EXPECT_EQ(table->QueryRows(50, 0, &rows), S_OK);
        std::map<std::string, std::pair<std::vector<BYTE>, std::vector<BYTE>>> keys;
        for (ULONG index = 0; index < rows->cRows; ++index) {
            const SPropValue* values = rows->aRow[index].lpProps;
            EXPECT_EQ(values[1].ulPropTag, PR_SEARCH_KEY);
            keys[values[0].Value.lpszA] = {{values[1].Value.bin.lpb, values[1].Value.bin.lpb + values[1].Value.bin.cb},
                                           {values[2].Value.bin.lpb, values[2].Value.bin.lpb + values[2].Value.bin.cb}};
        }
        FreeProws(rows);
        UlRelease(table);
        return keys;
    }

    LPMDB agent = nullptr;
    LPMDB alice = nullptr;
    LPMAPIFOLDER top = nullptr;
    LPMAPIFOLDER inbox = nullptr;
};

TEST_F(MapiFolder, ContentsComeOldestFirstInBatchesWithTiesInArrivalOrder)
{
    for (LONG batch : {1, 2, 50}) {
        auto rows = sorted_contents(inbox, batch);
        EXPECT_EQ(subjects(rows), (std::vector<std::string>{"oldest", "tie one", "tie two", "young", "no time"}))
            << "batch " << batch;
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0].size, 5u);
        EXPECT_FALSE(rows[4].delivered);  // no delivery time, no size: PT_ERROR columns
        EXPECT_FALSE(rows[4].size);
    }

    LPMAPITABLE table = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
    ULONG count = 0;
    EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 5u);
    LONG sought = 0;
    EXPECT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 3, &sought), S_OK);
    EXPECT_EQ(sought, 3);
    EXPECT_EQ(table->SeekRow(BOOKMARK_CURRENT, 10, &sought), S_OK);
    EXPECT_EQ(sought, 2);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(50, 0, &rows), S_OK);
    EXPECT_EQ(rows->cRows, 0u);
    FreeProws(rows);
    // Without a sort the rows come in the order the messages arrived.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    SizedSPropTagArray<1> subject{1, {PR_SUBJECT}};
    ASSERT_EQ(table->SetColumns(subject.get(), 0), S_OK);
    ASSERT_EQ(table->QueryRows(2, TBL_NOADVANCE, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 2u);
    EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszA, "young");
    FreeProws(rows);
    SizedSSortOrderSet<1> descending{1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(table->SortTable(descending.get(), 0), MAPI_E_TOO_COMPLEX);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SortTable"), std::string::npos);
    UlRelease(table);
}

// A read goes on from the last row it read, and a seek from the current row starts there
// too: a row before it that goes meanwhile makes the next batch skip nothing, in either
// order, and a seek skip only rows never read.
TEST_F(MapiFolder, ContentsReadOnFromTheLastRowReadWhenEarlierRowsGo)
{
    struct Case {
        bool sorted;
        LONG seek;  // from the current row, after the deletion
        std::vector<std::string> first, next;
    } cases[] = {
        {false, 0, {"young", "tie one"}, {"no time", "oldest"}},
        // Without "young", which the first case took away: the seek passes over "tie two".
        {true, 1, {"oldest", "tie one"}, {"no time"}},
        {true, -1, {"tie one", "tie two"}, {"tie two", "no time"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sorted ? "by delivery time" : "in arrival order") + ", seek " + std::to_string(c.seek));
        LPMAPITABLE table = contents_table(inbox, c.sorted);
        ASSERT_NE(table, nullptr);
        LPSRowSet rows = nullptr;
        ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
        auto first = rows_of(rows);
        FreeProws(rows);
        EXPECT_EQ(subjects(first), c.first);
        // The first row read goes, and with it one place before the cursor.
        SBinary entry{static_cast<ULONG>(first[0].entry_id.size()), first[0].entry_id.data()};
        ENTRYLIST list{1, &entry};
        ASSERT_EQ(inbox->DeleteMessages(&list, 0, nullptr, 0), S_OK);
        LONG sought = 0;
        ASSERT_EQ(table->SeekRow(BOOKMARK_CURRENT, c.seek, &sought), S_OK);
        EXPECT_EQ(sought, c.seek);
        ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
        EXPECT_EQ(subjects(rows_of(rows)), c.next);
        FreeProws(rows);
        UlRelease(table);
    }
}

// A seek back from the end goes as far as the folder reaches, and the read after it gives
// the rows from there on, in either order.
TEST_F(MapiFolder, ContentsSoughtBackFromTheEndReadOnFromThere)
{
    struct Case {
        bool sorted;
        LONG seek;
        LONG sought;
        std::vector<std::string> next;  // the next two rows
    } cases[] = {
        {true, -2, -2, {"young", "no time"}},
        {true, 0, 0, {}},
        {true, -9, -5, {"oldest", "tie one"}},
        {false, -1, -1, {"tie two"}},
        {false, -5, -5, {"young", "tie one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sorted ? "by delivery time" : "in arrival order") + ", seek " + std::to_string(c.seek));
        LPMAPITABLE table = contents_table(inbox, c.sorted);
        ASSERT_NE(table, nullptr);
        LONG sought = 1;
        ASSERT_EQ(table->SeekRow(BOOKMARK_END, c.seek, &sought), S_OK);
        EXPECT_EQ(sought, c.sought);
        LPSRowSet rows = nullptr;
        ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
        EXPECT_EQ(subjects(rows_of(rows)), c.next);
        FreeProws(rows);
        UlRelease(table);
    }
}

// An entry list over the entries, its binaries kept in `binaries`.
ENTRYLIST list_of(std::vector<std::vector<BYTE>>& entries, std::vector<SBinary>& binaries)
{
    binaries.clear();
    for (auto& entry : entries) binaries.push_back({static_cast<ULONG>(entry.size()), entry.data()});
    return ENTRYLIST{static_cast<ULONG>(binaries.size()), binaries.data()};
}

TEST_F(MapiFolder, AMoveKeepsTimeAndSizeGivesNewEntryIDsAndReportsUnknownEntries)
{
    auto before = sorted_contents(inbox);  // oldest, tie one, tie two, young, no time
    auto* deleted = open<IMAPIFolder>(alice, binary_property(alice, PR_IPM_WASTEBASKET_ENTRYID), MAPI_FOLDER);
    auto* projects = child_folder(inbox, "Projects");
    auto projectRows = sorted_contents(projects);
    UlRelease(projects);
    std::vector<SBinary> binaries;

    // "young" goes first, so the later ones arrive after it.
    std::vector<std::vector<BYTE>> young{before[3].entry_id};
    ENTRYLIST youngList = list_of(young, binaries);
    ASSERT_EQ(inbox->CopyMessages(&youngList, nullptr, deleted, 0, nullptr, MESSAGE_MOVE), S_OK);
    // The two oldest, bytes that name nothing, and a message of another folder.
    std::vector<std::vector<BYTE>> mixed{before[0].entry_id, before[1].entry_id, {9, 9, 9}, projectRows[0].entry_id};
    ENTRYLIST mixedList = list_of(mixed, binaries);
    EXPECT_EQ(inbox->CopyMessages(&mixedList, &IID_IMAPIFolder, deleted, 0, nullptr, MESSAGE_MOVE | MAPI_DECLINE_OK),
              MAPI_W_PARTIAL_COMPLETION);

    auto moved = sorted_contents(deleted);
    ASSERT_EQ(subjects(moved), (std::vector<std::string>{"oldest", "tie one", "young"}));
    EXPECT_EQ(moved[0].delivered, before[0].delivered);
    EXPECT_EQ(moved[1].size, before[1].size);
    EXPECT_NE(moved[0].entry_id, before[0].entry_id);
    EXPECT_EQ(subjects(sorted_contents(inbox)), (std::vector<std::string>{"tie two", "no time"}));
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    EXPECT_EQ(alice->OpenEntry(static_cast<ULONG>(before[0].entry_id.size()),
                               reinterpret_cast<LPENTRYID>(before[0].entry_id.data()), nullptr, 0, &type, &object),
              MAPI_E_NOT_FOUND);

    // Ties in arrival order in the destination: "tie two" arrives after "tie one".
    std::vector<std::vector<BYTE>> tieTwo{before[2].entry_id};
    ENTRYLIST tieList = list_of(tieTwo, binaries);
    ASSERT_EQ(inbox->CopyMessages(&tieList, nullptr, deleted, 0, nullptr, MESSAGE_MOVE), S_OK);
    EXPECT_EQ(subjects(sorted_contents(deleted)), (std::vector<std::string>{"oldest", "tie one", "tie two", "young"}));

    // A copy leaves the original; deleting a known and an unknown entry is partial.
    auto* archive = child_folder(inbox, "Archive");
    std::vector<std::vector<BYTE>> noTime{sorted_contents(inbox)[0].entry_id};
    ENTRYLIST noTimeList = list_of(noTime, binaries);
    EXPECT_EQ(inbox->CopyMessages(&noTimeList, nullptr, archive, 0, nullptr, 0), S_OK);
    EXPECT_EQ(subjects(sorted_contents(archive)), (std::vector<std::string>{"no time"}));
    noTime.push_back({9, 9, 9});
    ENTRYLIST deleteList = list_of(noTime, binaries);
    EXPECT_EQ(inbox->DeleteMessages(&deleteList, 0, nullptr, 0), MAPI_W_PARTIAL_COMPLETION);
    EXPECT_TRUE(sorted_contents(inbox).empty());
    EXPECT_EQ(subjects(sorted_contents(archive)), (std::vector<std::string>{"no time"}));
    for (IUnknown* released : std::initializer_list<IUnknown*>{archive, deleted}) released->Release();
}

// A list moves as if message by message: each arrives in the order of its first place in
// the list (ties show it), and an entry named again or naming nothing is the partial part.
TEST_F(MapiFolder, AMovedListArrivesInListOrderAndAnEntryNamedTwiceIsPartial)
{
    auto before = sorted_contents(inbox);  // oldest, tie one, tie two, young, no time
    auto* deleted = open<IMAPIFolder>(alice, binary_property(alice, PR_IPM_WASTEBASKET_ENTRYID), MAPI_FOLDER);
    std::vector<std::vector<BYTE>> entries{before[2].entry_id, before[0].entry_id, before[1].entry_id,
                                           before[2].entry_id, {9, 9, 9}};
    std::vector<SBinary> binaries;
    for (auto& entry : entries) binaries.push_back({static_cast<ULONG>(entry.size()), entry.data()});
    ENTRYLIST list{static_cast<ULONG>(binaries.size()), binaries.data()};
    EXPECT_EQ(inbox->CopyMessages(&list, nullptr, deleted, 0, nullptr, MESSAGE_MOVE), MAPI_W_PARTIAL_COMPLETION);
    EXPECT_EQ(subjects(sorted_contents(deleted)), (std::vector<std::string>{"oldest", "tie two", "tie one"}));
    EXPECT_EQ(subjects(sorted_contents(inbox)), (std::vector<std::string>{"young", "no time"}));
    UlRelease(deleted);
}

// A deleted list counts each message once: an entry named again, or one of a message in
// another folder, is the partial part, and that other message stays.
TEST_F(MapiFolder, ADeletedListCountsAnEntryNamedTwiceOrOfAnotherFolderAsPartial)
{
    auto before = sorted_contents(inbox);  // oldest, tie one, tie two, young, no time
    auto* archive = child_folder(inbox, "Archive");
    std::vector<std::vector<BYTE>> young{before[3].entry_id};
    std::vector<SBinary> youngBinaries;
    ENTRYLIST youngList = list_of(young, youngBinaries);
    ASSERT_EQ(inbox->CopyMessages(&youngList, nullptr, archive, 0, nullptr, 0), S_OK);
    auto archived = sorted_contents(archive);
    ASSERT_EQ(archived.size(), 1u);

    std::vector<std::vector<BYTE>> entries{before[0].entry_id, before[0].entry_id, archived[0].entry_id,
                                           before[1].entry_id};
    std::vector<SBinary> binaries;
    ENTRYLIST list = list_of(entries, binaries);
    EXPECT_EQ(inbox->DeleteMessages(&list, 0, nullptr, 0), MAPI_W_PARTIAL_COMPLETION);
    EXPECT_EQ(subjects(sorted_contents(inbox)), (std::vector<std::string>{"tie two", "young", "no time"}));
    EXPECT_EQ(subjects(sorted_contents(archive)), (std::vector<std::string>{"young"}));

    std::vector<std::vector<BYTE>> rest{before[2].entry_id, before[4].entry_id};
    ENTRYLIST restList = list_of(rest, binaries);
    EXPECT_EQ(inbox->DeleteMessages(&restList, 0, nullptr, 0), S_OK);
    EXPECT_EQ(subjects(sorted_contents(inbox)), (std::vector<std::string>{"young"}));
    UlRelease(archive);
}

// The search key names a message wherever it moves, where its entry ID changes; a copy
// takes its original's.
TEST_F(MapiFolder, AMessageKeepsItsSearchKeyWhereverItMovesAndACopyTakesIt)
{
    auto before = keys_of(inbox);
    ASSERT_EQ(before.size(), 5u);
    std::set<std::vector<BYTE>> distinct;
    for (const auto& [subject, key] : before) distinct.insert(key.first);
    EXPECT_EQ(distinct.size(), 5u);

    auto* archive = child_folder(inbox, "Archive");
    auto* projects = child_folder(inbox, "Projects");
    auto entry_of = [&](const char* subject) {
        auto& id = before[subject].second;
        return SBinary{static_cast<ULONG>(id.size()), id.data()};
    };
    SBinary oldestId = entry_of("oldest"), tieOneId = entry_of("tie one");
    ENTRYLIST oldest{1, &oldestId}, tieOne{1, &tieOneId};
    ASSERT_EQ(inbox->CopyMessages(&oldest, nullptr, archive, 0, nullptr, MESSAGE_MOVE), S_OK);
    ASSERT_EQ(inbox->CopyMessages(&tieOne, nullptr, archive, 0, nullptr, 0), S_OK);
    auto archived = keys_of(archive);
    EXPECT_EQ(archived["oldest"].first, before["oldest"].first);
    EXPECT_NE(archived["oldest"].second, before["oldest"].second);
    EXPECT_EQ(archived["tie one"].first, before["tie one"].first);
    EXPECT_EQ(keys_of(inbox)["tie one"].first, before["tie one"].first);

    // The copy moves on with the key it took, and an opened message gives the same.
    SBinary copyId{static_cast<ULONG>(archived["tie one"].second.size()), archived["tie one"].second.data()};
    ENTRYLIST copy{1, &copyId};
    ASSERT_EQ(archive->CopyMessages(&copy, nullptr, projects, 0, nullptr, MESSAGE_MOVE), S_OK);
    auto projected = keys_of(projects);
    EXPECT_EQ(projected["tie one"].first, before["tie one"].first);
    auto* message = open<IMessage>(alice, projected["tie one"].second, MAPI_MESSAGE);
    EXPECT_EQ(binary_property(message, PR_SEARCH_KEY), before["tie one"].first);
    for (IUnknown* released : std::initializer_list<IUnknown*>{message, projects, archive}) released->Release();
}

TEST_F(MapiFolder, AMessageOpensWithItsContentOrNotAtAllWhenGoneOrOfAnotherStore)
{
    auto keys = keys_of(inbox);
    auto& entryId = keys["oldest"].second;
    auto named = simhost::mapi::decode_object_entry_id(entryId);
    ASSERT_TRUE(named);
    // The same message number under the agent's own store, which does not hold it.
    auto agentStore = simhost::mapi::decode_object_entry_id(binary_property(agent, PR_IPM_OUTBOX_ENTRYID));
    ASSERT_TRUE(agentStore);
    auto otherStore = simhost::mapi::encode_object_entry_id({MAPI_MESSAGE, agentStore->store_id, named->object});

    auto* message = open<IMessage>(alice, entryId, MAPI_MESSAGE);
    EXPECT_EQ(string_property(message, PR_SUBJECT), "oldest");
    UlRelease(message);
    auto opened = [](LPMDB store, std::span<const BYTE> bytes) {
        ULONG type = 0;
        LPUNKNOWN object = nullptr;
        HRESULT hr = store->OpenEntry(static_cast<ULONG>(bytes.size()),
                                      reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(bytes.data())), nullptr, 0, &type,
                                      &object);
        EXPECT_EQ(object, nullptr);
        return hr;
    };
    EXPECT_EQ(opened(agent, otherStore), MAPI_E_NOT_FOUND);
    simhost::machine::Database::open_machine().run("DELETE FROM mail_messages WHERE number = ?", named->object);
    EXPECT_EQ(opened(alice, entryId), MAPI_E_NOT_FOUND);
}

TEST_F(MapiFolder, AContentsReadThatFailsGivesCallFailedAndLeavesTheStoreToOtherCalls)
{
    // Rows the store cannot read (flags that are no number) fail a batch, whether its
    // columns come with the listing alone or one of them is read message by message.
    const std::string inboxItems =
        "UPDATE mail_messages SET flags = ? WHERE folder_id = (SELECT f.id FROM mail_folders f "
        "JOIN mail_stores s ON s.id = f.store_id JOIN directory_objects o ON o.id = s.owner_id "
        "WHERE f.name = 'Inbox' AND o.display_name = 'Alice Archer')";
    auto database = simhost::machine::Database::open_machine();
    SizedSPropTagArray<2> listed{2, {PR_ENTRYID, PR_SEARCH_KEY}}, perMessage{2, {PR_ENTRYID, PR_SUBJECT}};
    for (auto [columns, madeAfter] : {std::pair(listed.get(), "Made after a listing"),
                                      std::pair(perMessage.get(), "Made after reads message by message")}) {
        database.run(inboxItems, "unreadable");
        LPMAPITABLE table = nullptr;
        ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
        ASSERT_EQ(table->SetColumns(columns, 0), S_OK);
        LPSRowSet rows = nullptr;
        EXPECT_EQ(table->QueryRows(50, 0, &rows), MAPI_E_CALL_FAILED);
        EXPECT_EQ(rows, nullptr);

        // The failed read holds nothing open: a write and the read itself go through.
        database.run(inboxItems, 0);
        LPMAPIFOLDER made = nullptr;
        ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, const_cast<LPSTR>(madeAfter), nullptr, nullptr, 0, &made), S_OK);
        UlRelease(made);
        ASSERT_EQ(table->QueryRows(50, 0, &rows), S_OK);
        EXPECT_EQ(rows->cRows, 5u);
        FreeProws(rows);
        UlRelease(table);
    }
}

TEST_F(MapiFolder, AFolderThatIsGoneTakesAndGivesNothing)
{
    LPMAPIFOLDER doomed = nullptr;
    ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, const_cast<LPSTR>("Doomed"), nullptr, nullptr, 0, &doomed), S_OK);
    simhost::machine::Database::open_machine().run("DELETE FROM mail_folders WHERE name = 'Doomed'");
    auto before = sorted_contents(inbox);
    SBinary first{static_cast<ULONG>(before[0].entry_id.size()), before[0].entry_id.data()};
    ENTRYLIST list{1, &first};

    EXPECT_EQ(inbox->CopyMessages(&list, nullptr, doomed, 0, nullptr, MESSAGE_MOVE), MAPI_E_NOT_FOUND);
    EXPECT_EQ(inbox->CopyMessages(&list, nullptr, doomed, 0, nullptr, 0), MAPI_E_NOT_FOUND);
    EXPECT_EQ(doomed->CopyMessages(&list, nullptr, inbox, 0, nullptr, MESSAGE_MOVE), MAPI_E_OBJECT_DELETED);
    EXPECT_EQ(doomed->DeleteMessages(&list, 0, nullptr, 0), MAPI_E_OBJECT_DELETED);
    LPMAPIFOLDER child = nullptr;
    EXPECT_EQ(doomed->CreateFolder(FOLDER_GENERIC, const_cast<LPSTR>("Child"), nullptr, nullptr, OPEN_IF_EXISTS, &child),
              MAPI_E_OBJECT_DELETED);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(subjects(sorted_contents(inbox)), subjects(before));
    doomed->Release();
}

}  // namespace
