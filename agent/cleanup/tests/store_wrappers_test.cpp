// The store wrappers on the organisation's stores: one open per wrapper with the flags
// the agent uses, the valid-folder mask, mailboxes opened through the agent's store, and
// a release that leaves nothing behind.
#include <cstring>
#include <string>

#include "agent_org.h"
#include "engine_codes.h"
#include "simhost/faults.h"

namespace {

using simhost::mapi::recorded_calls;
using simhost::mapi::start_recording_calls;

// The tests use the agent session g_lpAgentSession and the agent globals that
// HrReleaseSessionObjects clears, so each test starts from the fixture's session.
class StoreWrappers : public cleanup_testing::AgentOrgTest {};

TEST_F(StoreWrappers, TheDefaultStoreOpensOnceWithBestAccessAndReadsItsMask)
{
    CDefaultStore store(g_lpAgentSession);
    // Recording starts after the constructor, so the counts below cover only what HrOpenStore and
    // HrOpen do.
    start_recording_calls();
    ASSERT_EQ(store.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
    auto opens = recorded_calls("IMAPISession::OpenMsgStore");
    ASSERT_EQ(opens.size(), 1u);
    // The exact flag word reaching OpenMsgStore is pinned, not just the MAPI_BEST_ACCESS the
    // caller passed.
    EXPECT_EQ(opens[0].flags, 0x10u);
    EXPECT_NE(store.lpEntryId, nullptr);
    EXPECT_EQ(store.ulValidFolderMask, 0x1Fu);

    // A second HrOpen on an open store must reuse lpMsgStore: the count stays at one and the
    // pointer is unchanged.
    LPMDB lpOpened = store.lpMsgStore;
    EXPECT_EQ(store.HrOpen(MAPI_BEST_ACCESS), S_OK);
    EXPECT_EQ(recorded_calls("IMAPISession::OpenMsgStore").size(), 1u);
    EXPECT_EQ(store.lpMsgStore, lpOpened);
}

TEST_F(StoreWrappers, AMailboxOpensThroughTheAgentStoreWithAdministrativeFlags)
{
    CDefaultStore agentStore(g_lpAgentSession);
    ASSERT_EQ(agentStore.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
    // The agent store is opened before recording, so only the mailbox's own calls are counted.
    start_recording_calls();
    {
        CMailboxStore mailbox(g_lpAgentSession, &agentStore, cleanup_testing::szSrv1StoreDN,
                              "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
        // Opening a mailbox takes two steps: CreateStoreEntryID on the agent store builds the
        // entry ID, then OpenMsgStore opens it with its own flag word.
        ASSERT_EQ(mailbox.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
        auto creates = recorded_calls("IExchangeManageStore::CreateStoreEntryID");
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_EQ(creates[0].flags, 9u);
        auto opens = recorded_calls("IMAPISession::OpenMsgStore");
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].flags, 0xB1u);
        EXPECT_EQ(mailbox.ulValidFolderMask, 0x1Fu);

        SizedSPropTagArray<1> tags{1, {PR_DISPLAY_NAME}};
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        ASSERT_EQ(mailbox.lpMsgStore->GetProps(tags.get(), 0, &cValues, &lpProps), S_OK);
        // The store's display name shows that the entry ID led to AliceA's mailbox and not to the
        // agent's own store.
        EXPECT_STREQ(lpProps[0].Value.lpszA, "Mailbox - Alice Archer");
        MAPIFreeBuffer(lpProps);
        // The interface used for the entry ID is given back at once.
        EXPECT_EQ(recorded_calls("IExchangeManageStore::Release").size(), 1u);
    }
    // Leaving the block runs the destructor, which logs the mailbox off exactly once without
    // waiting.
    auto logoffs = recorded_calls("IMsgStore::StoreLogoff");
    ASSERT_EQ(logoffs.size(), 1u);
    EXPECT_EQ(logoffs[0].flags, LOGOFF_NO_WAIT);
}

TEST_F(StoreWrappers, AMailboxOfAnotherServerIsNotOpenedAndNothingIsLoggedOff)
{
    CDefaultStore agentStore(g_lpAgentSession);
    ASSERT_EQ(agentStore.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
    start_recording_calls();
    {
        CMailboxStore mailbox(g_lpAgentSession, &agentStore, cleanup_testing::szSrv1StoreDN,
                              "/o=Org/ou=Site/cn=Recipients/cn=BobB");
        // BobB is not on the server named by szSrv1StoreDN, so the open fails with
        // MAPI_E_LOGON_FAILED and lpMsgStore stays null; the destructor then has nothing to log
        // off.
        EXPECT_EQ(mailbox.HrOpenStore(MAPI_BEST_ACCESS), MAPI_E_LOGON_FAILED);
        EXPECT_EQ(mailbox.lpMsgStore, nullptr);
    }
    EXPECT_TRUE(recorded_calls("IMsgStore::StoreLogoff").empty());
}

TEST_F(StoreWrappers, AFailedEntryIdLeavesTheMailboxWithoutEntryIdOrStore)
{
    CDefaultStore agentStore(g_lpAgentSession);
    ASSERT_EQ(agentStore.HrOpenStore(MAPI_BEST_ACCESS), S_OK);
    // The fault is set before the open, so CreateStoreEntryID is the first call that fails.
    simhost::faults::inject("IExchangeManageStore::CreateStoreEntryID");
    start_recording_calls();
    {
        CMailboxStore mailbox(g_lpAgentSession, &agentStore, cleanup_testing::szSrv1StoreDN,
                              "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
        EXPECT_TRUE(FAILED(mailbox.HrOpenStore(MAPI_BEST_ACCESS)));
        // A failed entry ID must leave both the pointer and the byte count empty, and the
        // manage-store interface is still released once.
        EXPECT_EQ(mailbox.lpEntryId, nullptr);
        EXPECT_EQ(mailbox.cbEntryId, 0u);
        EXPECT_EQ(recorded_calls("IExchangeManageStore::Release").size(), 1u);
    }
    // With no entry ID, OpenMsgStore is never tried, so no logoff can follow.
    EXPECT_TRUE(recorded_calls("IMAPISession::OpenMsgStore").empty());
    EXPECT_TRUE(recorded_calls("IMsgStore::StoreLogoff").empty());
}

TEST_F(StoreWrappers, DistinguishedNamesAreKeptUpTo1024Characters)
{
    std::string exact(1024, 'a');
    std::string longer(1500, 'b');
    // The agent store is null here; only the copying of the two names is tested. The
    // 1500-character store DN stands for any name longer than the field.
    CMailboxStore mailbox(g_lpAgentSession, nullptr, longer.c_str(), exact.c_str());
    EXPECT_EQ(std::string(mailbox.szMailboxDN), exact);
    // Only the first 1024 characters are kept, so 1500 'b's come back as 1024.
    EXPECT_EQ(std::string(mailbox.szStoreDN), longer.substr(0, 1024));
}

TEST_F(StoreWrappers, EveryFailingAllocationOfTheDefaultStoreQueryIsPassedOn)
{
    // Each allocation in turn fails; the getter never reports success without an entry
    // ID, and a failed copy leaves no byte count behind.
    bool fCopyFailed = false;
    // Each pass fails one later allocation than the pass before; the loop ends on the first pass
    // that succeeds, and 200 bounds it.
    for (unsigned skip = 0; skip < 200; skip++) {
        SCOPED_TRACE(skip);
        simhost::faults::inject("MAPIAllocateBuffer", {}, skip);
        CDefaultStore store(g_lpAgentSession);
        HRESULT hr = store.HrGetEntryId();
        // The fault is cleared before the checks, so the destructor and the assertions run without
        // it.
        simhost::faults::clear();
        if (hr == S_OK) {
            // The fault came after the last allocation: the query is whole.
            EXPECT_NE(store.lpEntryId, nullptr);
            break;
        }
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(store.lpEntryId, nullptr);
        EXPECT_EQ(store.cbEntryId, 0u);
        // lpStoresRows being set on a failed pass means the stores table was read and only the
        // later copy of the entry ID failed.
        fCopyFailed = fCopyFailed || store.lpStoresRows != nullptr;
    }
    EXPECT_TRUE(fCopyFailed) << "no fault reached the copy of the entry ID";
}

TEST_F(StoreWrappers, AnEntryIdCopyIsRecordedOnlyWhenMade)
{
    BYTE rgb[] = {0, 0, 0, 0, 1, 2, 3};
    CMapiEntryId entryId;
    simhost::faults::inject("MAPIAllocateBuffer");
    // A failed allocation returns MAPI_E_NOT_ENOUGH_MEMORY and records neither pointer nor length.
    EXPECT_EQ(entryId.HrSetEntryId(sizeof(rgb), rgb), MAPI_E_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(entryId.lpEntryId, nullptr);
    EXPECT_EQ(entryId.cbEntryId, 0u);

    SPropValue error{};
    error.ulPropTag = CHANGE_PROP_TYPE(PR_ENTRYID, PT_ERROR);
    error.Value.err = MAPI_E_NOT_FOUND;
    // A PT_ERROR entry ID property gives S_AGENT_NOT_AVAILABLE and copies nothing.
    EXPECT_EQ(entryId.HrSetEntryIdFromProp(&error), S_AGENT_NOT_AVAILABLE);
    EXPECT_EQ(entryId.lpEntryId, nullptr);

    SPropValue binary{};
    binary.ulPropTag = PR_ENTRYID;
    binary.Value.bin = {sizeof(rgb), rgb};
    // Only a binary property is copied: all seven bytes, byte for byte.
    EXPECT_EQ(entryId.HrSetEntryIdFromProp(&binary), S_OK);
    ASSERT_EQ(entryId.cbEntryId, sizeof(rgb));
    EXPECT_EQ(std::memcmp(entryId.lpEntryId, rgb, sizeof(rgb)), 0);
}

TEST_F(StoreWrappers, ReleasingTheSessionObjectsInOrderLeavesNothingAlive)
{
    // The agent store and the outbox are opened first, so there is something to release.
    OpenAgentStoreAndOutbox();
    start_recording_calls();
    EXPECT_EQ(HrReleaseSessionObjects(), S_OK);
    std::vector<std::string> calls;
    for (const auto& call : recorded_calls()) calls.push_back(call.call);
    // The order is pinned: the store is logged off and released before the outbox folder, then the
    // address book, and the session is logged off last.
    EXPECT_EQ(calls, (std::vector<std::string>{"IMsgStore::StoreLogoff", "IMsgStore::Release", "IMAPIFolder::Release",
                                               "IAddrBook::Release", "IMAPISession::Logoff"}));
    EXPECT_EQ(g_lpAgentSession, nullptr);
    EXPECT_EQ(g_lpAgentAddrBook, nullptr);
    EXPECT_EQ(g_lpAgentStore, nullptr);
    EXPECT_EQ(g_lpAgentOutbox, nullptr);
    EXPECT_FALSE(g_fMapiInitialized);
    EXPECT_EQ(simhost::mapi::live_objects(), 0u);
    EXPECT_EQ(simhost::mapi::live_buffers(), 0u);

    // A second release finds nothing.
    simhost::mapi::start_recording_calls();
    // The globals are now null, so a second call makes no MAPI call at all and still returns S_OK.
    EXPECT_EQ(HrReleaseSessionObjects(), S_OK);
    EXPECT_TRUE(recorded_calls().empty());
}

TEST_F(StoreWrappers, ReleaseAfterAFailedOutboxOpenLetsEverythingGo)
{
    g_lpAgentStore = new CDefaultStore(g_lpAgentSession);
    ASSERT_EQ(g_lpAgentStore->HrOpenStore(MAPI_BEST_ACCESS), S_OK);
    g_lpAgentOutbox = new COutboxFolder(g_lpAgentStore);
    // Clearing the outbox bit in the store's valid-folder mask makes the outbox open fail while
    // the store stays open.
    g_lpAgentStore->ulValidFolderMask &= ~FOLDER_IPM_OUTBOX_VALID;
    EXPECT_TRUE(FAILED(g_lpAgentOutbox->HrOpen(MAPI_BEST_ACCESS)));
    start_recording_calls();
    EXPECT_EQ(HrReleaseSessionObjects(), S_OK);
    EXPECT_EQ(recorded_calls("IMsgStore::StoreLogoff").size(), 1u);
    // The outbox never opened, so there is no folder to release; the store is still logged off
    // once and no object stays alive.
    EXPECT_TRUE(recorded_calls("IMAPIFolder::Release").empty());
    EXPECT_EQ(simhost::mapi::live_objects(), 0u);
}

}  // namespace
