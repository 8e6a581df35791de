// The folder wrappers on a mailbox: each special folder found through the store's mask,
// nothing asked of the store for a folder it does not name, only folders opened, and
// folders compared by what they name rather than by their bytes.
#include <memory>
#include <string>

#include "agent_org.h"
#include "engine_codes.h"

namespace {

using simhost::mapi::recorded_calls;
using simhost::mapi::start_recording_calls;

// Every test works on Alice's mailbox, opened through the agent's default store; agentStore must
// outlive mailbox, which TearDown keeps by resetting mailbox first.
class FolderWrappers : public cleanup_testing::AgentOrgTest {
protected:
    void SetUp() override
    {
        AgentOrgTest::SetUp();
        agentStore = std::make_unique<CDefaultStore>(g_lpAgentSession);
        ASSERT_EQ(agentStore->HrOpenStore(MAPI_BEST_ACCESS), S_OK);
        mailbox = std::make_unique<CMailboxStore>(g_lpAgentSession, agentStore.get(), cleanup_testing::szSrv1StoreDN,
                                                  "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
        ASSERT_EQ(mailbox->HrOpenStore(MAPI_BEST_ACCESS), S_OK);
    }
    void TearDown() override
    {
        mailbox.reset();
        agentStore.reset();
        AgentOrgTest::TearDown();
    }

    // Reads PR_DISPLAY_NAME from an open folder, so lpFolder must already be set; the name is
    // copied before the property buffer is freed.
    std::string DisplayName(CMapiFolder& folder)
    {
        SizedSPropTagArray<1> tags{1, {PR_DISPLAY_NAME}};
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        EXPECT_EQ(folder.lpFolder->GetProps(tags.get(), 0, &cValues, &lpProps), S_OK);
        std::string name = lpProps[0].Value.lpszA;
        MAPIFreeBuffer(lpProps);
        return name;
    }

    // The entry ID of a row of the folder's hierarchy or contents table, as the table gives it.
    void SetFromTable(CMapiFolder& parent, bool fContents, const char* pszName, CMapiEntryId& target)
    {
        LPMAPITABLE lpTable = nullptr;
        ASSERT_EQ(fContents ? parent.lpFolder->GetContentsTable(0, &lpTable)
                            : parent.lpFolder->GetHierarchyTable(0, &lpTable),
                  S_OK);
        // Column 1 is the subject in a contents table (messages) and the display name in a
        // hierarchy table (folders); column 0 is the entry ID set on target.
        SizedSPropTagArray<2> columns{2, {PR_ENTRYID, fContents ? PR_SUBJECT : PR_DISPLAY_NAME}};
        LPSRowSet lpRows = nullptr;
        ASSERT_EQ(HrQueryAllRows(lpTable, columns.get(), nullptr, nullptr, 0, &lpRows), S_OK);
        // Every matching row sets target, so with duplicates the last one wins; with no match
        // target stays empty and the final check fails.
        for (ULONG i = 0; i < lpRows->cRows; i++)
            if (std::string(lpRows->aRow[i].lpProps[1].Value.lpszA) == pszName) {
                EXPECT_EQ(target.HrSetEntryIdFromProp(&lpRows->aRow[i].lpProps[0]), S_OK);
            }
        FreeProws(lpRows);
        lpTable->Release();
        ASSERT_NE(target.lpEntryId, nullptr) << pszName;
    }

    std::unique_ptr<CDefaultStore> agentStore;
    std::unique_ptr<CMailboxStore> mailbox;
};

TEST_F(FolderWrappers, EachKindFindsItsFolder)
{
    CIpmSubtreeFolder top(mailbox.get());
    CInboxFolder inbox(mailbox.get());
    COutboxFolder outbox(mailbox.get());
    CSentItemsFolder sent(mailbox.get());
    CDeletedItemsFolder deleted(mailbox.get());
    // Each wrapper is paired with the display name its folder must carry once opened.
    std::pair<CMapiFolder*, const char*> kinds[] = {{&top, "Top of Information Store"},
                                                    {&inbox, "Inbox"},
                                                    {&outbox, "Outbox"},
                                                    {&sent, "Sent Items"},
                                                    {&deleted, "Deleted Items"}};
    for (auto [lpFolder, pszName] : kinds) {
        ASSERT_EQ(lpFolder->HrOpen(MAPI_MODIFY), S_OK) << pszName;
        EXPECT_EQ(DisplayName(*lpFolder), pszName);
    }
}

TEST_F(FolderWrappers, AKindMissingFromTheMaskIsNotAvailableWithoutAnyCall)
{
    // A kind's bit in the store's valid-folder mask, and a factory that makes its wrapper.
    struct Kind {
        const char* name;
        ULONG ulBit;
        std::unique_ptr<CMapiFolder> (*make)(CMsgStore*);
    };
    const Kind kinds[] = {
        {"IPM subtree", FOLDER_IPM_SUBTREE_VALID, [](CMsgStore* p) -> std::unique_ptr<CMapiFolder> { return std::make_unique<CIpmSubtreeFolder>(p); }},
        {"Inbox", FOLDER_IPM_INBOX_VALID, [](CMsgStore* p) -> std::unique_ptr<CMapiFolder> { return std::make_unique<CInboxFolder>(p); }},
        {"Outbox", FOLDER_IPM_OUTBOX_VALID, [](CMsgStore* p) -> std::unique_ptr<CMapiFolder> { return std::make_unique<COutboxFolder>(p); }},
        {"Deleted Items", FOLDER_IPM_WASTEBASKET_VALID, [](CMsgStore* p) -> std::unique_ptr<CMapiFolder> { return std::make_unique<CDeletedItemsFolder>(p); }},
        {"Sent Items", FOLDER_IPM_SENTMAIL_VALID, [](CMsgStore* p) -> std::unique_ptr<CMapiFolder> { return std::make_unique<CSentItemsFolder>(p); }},
    };
    // The full mask is kept so each round clears just one kind's bit and then restores it.
    ULONG ulFullMask = mailbox->ulValidFolderMask;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        mailbox->ulValidFolderMask = ulFullMask & ~kind.ulBit;
        auto folder = kind.make(mailbox.get());
        // Recording starts after the wrapper is built, so only calls made by the getter and HrOpen
        // are checked, and with the bit cleared there must be none.
        start_recording_calls();
        // The getter gives S_AGENT_NOT_AVAILABLE while HrOpen fails, and neither leaves a folder
        // object or property buffer behind.
        EXPECT_EQ(folder->HrGetEntryId(), S_AGENT_NOT_AVAILABLE);
        EXPECT_TRUE(FAILED(folder->HrOpen(MAPI_MODIFY)));
        EXPECT_TRUE(recorded_calls().empty());
        EXPECT_EQ(folder->lpFolder, nullptr);
        EXPECT_EQ(folder->lpFolderProps, nullptr);
        // Every other kind is still found.
        mailbox->ulValidFolderMask = ulFullMask;
        EXPECT_EQ(folder->HrOpen(MAPI_MODIFY), S_OK);
    }
    // A CEntryIdFolder given no entry ID names no folder and behaves like a masked-out kind: no
    // calls and no folder.
    CEntryIdFolder unnamed(mailbox.get());
    start_recording_calls();
    EXPECT_EQ(unnamed.HrGetEntryId(), S_AGENT_NOT_AVAILABLE);
    EXPECT_TRUE(FAILED(unnamed.HrOpen(MAPI_MODIFY)));
    EXPECT_TRUE(recorded_calls().empty());
}

TEST_F(FolderWrappers, TheInboxIsTheReceiveFolderOfTheDefaultClass)
{
    CInboxFolder inbox(mailbox.get());
    start_recording_calls();
    // The Inbox is found with one GetReceiveFolder call whose recorded message class is empty, the
    // default class, and no folder properties are loaded for it.
    ASSERT_EQ(inbox.HrGetEntryId(), S_OK);
    auto calls = recorded_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "IMsgStore::GetReceiveFolder");
    EXPECT_EQ(calls[0].subject, "");
    EXPECT_EQ(inbox.lpFolderProps, nullptr);
}

TEST_F(FolderWrappers, AFolderOpensOnceAndAMessageIsNoFolder)
{
    CIpmSubtreeFolder top(mailbox.get());
    start_recording_calls();
    // The second HrOpen finds the folder already open, so only one OpenEntry is recorded, carrying
    // the MAPI_MODIFY asked for.
    ASSERT_EQ(top.HrOpen(MAPI_MODIFY), S_OK);
    ASSERT_EQ(top.HrOpen(MAPI_MODIFY), S_OK);
    auto opens = recorded_calls("IMsgStore::OpenEntry");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].flags, MAPI_MODIFY);

    CInboxFolder inbox(mailbox.get());
    ASSERT_EQ(inbox.HrOpen(MAPI_MODIFY), S_OK);
    CEntryIdFolder message(mailbox.get());
    // The entry ID of the message with subject Q1 plan, taken from the Inbox contents table.
    SetFromTable(inbox, true, "Q1 plan", message);
    // Counted after setup, so any object HrOpen kept after finding a message would raise the
    // count.
    size_t cLiveBefore = simhost::mapi::live_objects();
    // The entry is a message, not a folder, so HrOpen gives E_NOINTERFACE and leaves lpFolder
    // null.
    EXPECT_EQ(message.HrOpen(MAPI_MODIFY), E_NOINTERFACE);
    EXPECT_EQ(message.lpFolder, nullptr);
    EXPECT_EQ(simhost::mapi::live_objects(), cLiveBefore);  // the message was released at once
}

TEST_F(FolderWrappers, TwoByteFormsOfOneFolderAreTheSameFolder)
{
    CIpmSubtreeFolder top(mailbox.get());
    ASSERT_EQ(top.HrOpen(MAPI_MODIFY), S_OK);
    CDeletedItemsFolder deleted(mailbox.get());
    // deleted gets its entry ID from the store and fromTable from the IPM subtree's hierarchy row;
    // the two may differ in bytes yet name one folder.
    ASSERT_EQ(deleted.HrGetEntryId(), S_OK);
    CEntryIdFolder fromTable(mailbox.get());
    SetFromTable(top, false, "Deleted Items", fromTable);
    CEntryIdFolder calendar(mailbox.get());
    SetFromTable(top, false, "Calendar", calendar);

    // The comparison must hold both ways and must still tell Deleted Items from Calendar.
    EXPECT_TRUE(deleted.FIsSameFolder(&fromTable));
    EXPECT_TRUE(fromTable.FIsSameFolder(&deleted));
    EXPECT_FALSE(deleted.FIsSameFolder(&calendar));
    CMapiEntryId garbage;
    BYTE rgb[] = {1, 2, 3};
    ASSERT_EQ(garbage.HrSetEntryId(sizeof(rgb), rgb), S_OK);
    EXPECT_FALSE(deleted.FIsSameFolder(&garbage));  // a failed comparison: different folders

    // The entry ID taken from the table opens the folder named Deleted Items.
    ASSERT_EQ(fromTable.HrOpen(MAPI_MODIFY), S_OK);
    EXPECT_EQ(DisplayName(fromTable), "Deleted Items");
}

}  // namespace

namespace {

// Getters builds the agent store and the mailbox of the given alias afresh on each call, appending
// the alias to the recipients DN, and reports the mask that store gave.
class StoresWithoutFolders : public cleanup_testing::AgentOrgTest {
protected:
    // Opens the mailbox and gives the Deleted Items and Sent Items getters' results.
    std::pair<HRESULT, HRESULT> Getters(const char* pszAlias, ULONG* pulMask)
    {
        CDefaultStore agentStore(g_lpAgentSession);
        EXPECT_EQ(agentStore.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
        CMailboxStore mailbox(g_lpAgentSession, &agentStore, cleanup_testing::szSrv1StoreDN,
                              (std::string("/o=Org/ou=Site/cn=Recipients/cn=") + pszAlias).c_str());
        EXPECT_EQ(mailbox.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
        *pulMask = mailbox.ulValidFolderMask;
        CDeletedItemsFolder deleted(&mailbox);
        CSentItemsFolder sent(&mailbox);
        // Both getters run, Deleted Items first, and each test compares the pair against S_OK and
        // S_AGENT_NOT_AVAILABLE.
        std::pair<HRESULT, HRESULT> results{deleted.HrGetEntryId(), sent.HrGetEntryId()};
        // HrOpen fails exactly when the getter did not give S_OK, and then no entry ID bytes are
        // kept, cbEntryId staying 0.
        EXPECT_TRUE(FAILED(deleted.HrOpen(MAPI_MODIFY)) == (results.first != S_OK));
        EXPECT_EQ(deleted.cbEntryId == 0, results.first != S_OK);
        return results;
    }
};

TEST_F(StoresWithoutFolders, AWithheldEntryIdIsNotAvailableAndNeverCopied)
{
    ULONG ulMask = 0;
    // CarolC's mask 0x1F has all five standard folder bits, yet Deleted Items is not available:
    // the mask alone does not decide, the store must also give the entry ID.
    EXPECT_EQ(Getters("CarolC", &ulMask), std::make_pair(S_AGENT_NOT_AVAILABLE, S_OK));
    EXPECT_EQ(ulMask, 0x1Fu);
}

TEST_F(StoresWithoutFolders, AStoreWithoutAMaskNamesNoFolder)
{
    // Starts at all ones so the check for 0 really reads the mask Getters wrote.
    ULONG ulMask = 0xFFFFFFFF;
    EXPECT_EQ(Getters("DanD", &ulMask), std::make_pair(S_AGENT_NOT_AVAILABLE, S_AGENT_NOT_AVAILABLE));
    EXPECT_EQ(ulMask, 0u);
}

TEST_F(StoresWithoutFolders, AStoreWithoutSentItemsLacksOnlyThatKind)
{
    ULONG ulMask = 0;
    // EveE's mask 0x0F lacks only FOLDER_IPM_SENTMAIL_VALID (0x10), so Deleted Items is still
    // found.
    EXPECT_EQ(Getters("EveE", &ulMask), std::make_pair(S_OK, S_AGENT_NOT_AVAILABLE));
    EXPECT_EQ(ulMask, 0x0Fu);
}

}  // namespace
