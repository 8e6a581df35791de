// Message stores through MAPI: the session's default store, the store properties and
// special folders, opening users' mailboxes with administrative privilege, and the
// entry IDs of folders and messages.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace {

using simhost::testing::kAliceDn;
using simhost::testing::kBobDn;
using simhost::testing::kOddDn;
using simhost::testing::kStoreDnSrv1;

// All setup, including the agent's session and the mailboxes opened below, comes from StoreTest.
class MapiStore : public simhost::testing::StoreTest {};

TEST_F(MapiStore, TheDefaultStoreOpensOnceWithItsFlagsAndNamesItsSpecialFolders)
{
    LPMDB store = open_default_store();
    ASSERT_NE(store, nullptr);
    // Calls through the session are recorded, so the test can check how often the store was opened
    // and with which flags and subject.
    auto opens = simhost::mapi::recorded_calls("IMAPISession::OpenMsgStore");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].flags, MAPI_BEST_ACCESS);
    EXPECT_EQ(opens[0].subject, simhost::testing::kAgentDn);

    SizedSPropTagArray<6> tags{6,
                               {PR_VALID_FOLDER_MASK, PR_IPM_SUBTREE_ENTRYID, PR_IPM_OUTBOX_ENTRYID,
                                PR_IPM_WASTEBASKET_ENTRYID, PR_IPM_SENTMAIL_ENTRYID, PR_DISPLAY_NAME}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    ASSERT_EQ(store->GetProps(tags.get(), 0, &count, &values), S_OK);
    ASSERT_EQ(count, 6u);
    // The mask lists five special folders as valid, four of which are opened by entry ID below.
    EXPECT_EQ(values[0].Value.ul, FOLDER_IPM_SUBTREE_VALID | FOLDER_IPM_INBOX_VALID | FOLDER_IPM_OUTBOX_VALID |
                                      FOLDER_IPM_WASTEBASKET_VALID | FOLDER_IPM_SENTMAIL_VALID);
    EXPECT_STREQ(values[5].Value.lpszA, "Mailbox - Tarnwick");
    const char* expected[] = {"Top of Information Store", "Outbox", "Deleted Items", "Sent Items"};
    // Values 1 to 4 are the four entry IDs requested, in the same order as the expected names.
    for (int index = 0; index < 4; ++index) {
        const SBinary& entryId = values[index + 1].Value.bin;
        auto* folder = open<IMAPIFolder>(store, std::vector<BYTE>(entryId.lpb, entryId.lpb + entryId.cb), MAPI_FOLDER);
        EXPECT_EQ(string_property(folder, PR_DISPLAY_NAME), expected[index]);
        UlRelease(folder);
    }
    MAPIFreeBuffer(values);

    ULONG cb = 0;
    LPENTRYID inboxId = nullptr;
    LPSTR explicitClass = nullptr;
    // A null message class asks for the default receive folder, which is the Inbox, with an empty
    // explicit class.
    ASSERT_EQ(store->GetReceiveFolder(nullptr, 0, &cb, &inboxId, &explicitClass), S_OK);
    auto* inbox = open<IMAPIFolder>(store, std::vector<BYTE>(reinterpret_cast<BYTE*>(inboxId), reinterpret_cast<BYTE*>(inboxId) + cb),
                                    MAPI_FOLDER);
    EXPECT_EQ(string_property(inbox, PR_DISPLAY_NAME), "Inbox");
    EXPECT_STREQ(explicitClass, "");
    UlRelease(inbox);
    MAPIFreeBuffer(inboxId);
    MAPIFreeBuffer(explicitClass);

    // StoreLogoff takes its flags by pointer, and the recorded call keeps the value passed in.
    ULONG logoff = LOGOFF_NO_WAIT;
    EXPECT_EQ(store->StoreLogoff(&logoff), S_OK);
    UlRelease(store);
    auto logoffs = simhost::mapi::recorded_calls("IMsgStore::StoreLogoff");
    ASSERT_EQ(logoffs.size(), 1u);
    EXPECT_EQ(logoffs[0].flags, LOGOFF_NO_WAIT);
}

TEST_F(MapiStore, MailboxesOpenWithAdministrativePrivilegeOnTheirHomeServerOnly)
{
    LPMDB agent = open_default_store();
    ASSERT_NE(agent, nullptr);
    struct Case {
        const char* mailbox;
        const char* storeDn;
        ULONG flags;
        HRESULT expected;
    };
    // Admin privilege opens another user's mailbox only through the store DN of its home server:
    // Bob fails on SRV1 but opens on SRV2, and an unknown server or organisation fails to log on.
    // Both DNs are compared without regard to case. Without the privilege only the agent's own
    // mailbox opens. A store DN that is not of the server's NULL form is an invalid parameter.
    const Case cases[] = {
        {kAliceDn, kStoreDnSrv1, OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_TAKE_OWNERSHIP, S_OK},
        {"/O=ORG/OU=SITE/CN=RECIPIENTS/CN=ALICEA", "/o=org/ou=site/cn=configuration/cn=servers/cn=srv1/cn=null",
         OPENSTORE_USE_ADMIN_PRIVILEGE, S_OK},
        {kBobDn, kStoreDnSrv1, OPENSTORE_USE_ADMIN_PRIVILEGE, MAPI_E_LOGON_FAILED},
        {kBobDn, "/O=Org/OU=Site/CN=Configuration/CN=Servers/CN=SRV2/CN=NULL", OPENSTORE_USE_ADMIN_PRIVILEGE, S_OK},
        {kAliceDn, "/O=Org/OU=Site/CN=Configuration/CN=Servers/CN=SRV9/CN=NULL", OPENSTORE_USE_ADMIN_PRIVILEGE,
         MAPI_E_LOGON_FAILED},
        {kAliceDn, "/O=Other/OU=Site/CN=Configuration/CN=Servers/CN=SRV1/CN=NULL", OPENSTORE_USE_ADMIN_PRIVILEGE,
         MAPI_E_LOGON_FAILED},
        {kAliceDn, kStoreDnSrv1, 0, MAPI_E_NO_ACCESS},
        {simhost::testing::kAgentDn, kStoreDnSrv1, 0, S_OK},
        {"/o=Org/ou=Site/cn=Recipients/cn=Nobody", kStoreDnSrv1, OPENSTORE_USE_ADMIN_PRIVILEGE, MAPI_E_NOT_FOUND},
        {"/o=Org/ou=Site/cn=Recipients/cn=AllStaff", kStoreDnSrv1, OPENSTORE_USE_ADMIN_PRIVILEGE, MAPI_E_NOT_FOUND},
        {kAliceDn, "/O=Org/OU=Site/CN=SRV1", OPENSTORE_USE_ADMIN_PRIVILEGE, MAPI_E_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        LPMDB mailbox = nullptr;
        EXPECT_EQ(open_mailbox(agent, c.mailbox, &mailbox, c.storeDn, c.flags), c.expected) << c.mailbox << " " << c.storeDn;
        // The output store is set only when the open succeeds.
        EXPECT_EQ(mailbox != nullptr, c.expected == S_OK);
        UlRelease(mailbox);
    }
    auto opens = simhost::mapi::recorded_calls("IMAPISession::OpenMsgStore");
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(opens.back().flags, 0xB1u);
    // Every interface handed out was given back.
    EXPECT_EQ(simhost::mapi::recorded_calls("IMsgStore::QueryInterface").size(),
              simhost::mapi::recorded_calls("IExchangeManageStore::Release").size());
    UlRelease(agent);
}

TEST_F(MapiStore, AStoreMayNameNoDeletedItemsAndWithholdItsMask)
{
    LPMDB agent = open_default_store();
    LPMDB odd = nullptr;
    ASSERT_EQ(open_mailbox(agent, kOddDn, &odd), S_OK);
    SizedSPropTagArray<4> tags{4, {PR_VALID_FOLDER_MASK, PR_IPM_WASTEBASKET_ENTRYID, PR_IPM_SENTMAIL_ENTRYID,
                                   PR_IPM_OUTBOX_ENTRYID}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // Three of the four values are errors, so the call reports a partial failure and still returns
    // the outbox entry ID.
    ASSERT_EQ(odd->GetProps(tags.get(), 0, &count, &values), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(values[0].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_VALID_FOLDER_MASK)));
    EXPECT_EQ(values[0].Value.err, MAPI_E_NOT_FOUND);
    EXPECT_EQ(PROP_TYPE(values[1].ulPropTag), PT_ERROR);  // no Deleted Items
    EXPECT_EQ(PROP_TYPE(values[2].ulPropTag), PT_ERROR);  // Sent Items withheld
    EXPECT_EQ(values[3].ulPropTag, PR_IPM_OUTBOX_ENTRYID);
    MAPIFreeBuffer(values);
    UlRelease(odd);
    UlRelease(agent);
}

TEST_F(MapiStore, EntryIDsOpenWhatTheyNameInEitherFormAndCompareEqual)
{
    LPMDB agent = open_default_store();
    LPMDB alice = nullptr;
    ASSERT_EQ(open_mailbox(agent, kAliceDn, &alice), S_OK);
    // The store's own entry ID of Deleted Items is kept to compare with the form the hierarchy
    // table gives.
    auto wastebasket = binary_property(alice, PR_IPM_WASTEBASKET_ENTRYID);
    auto* top = open<IMAPIFolder>(alice, binary_property(alice, PR_IPM_SUBTREE_ENTRYID), MAPI_FOLDER);

    // The hierarchy table's entry ID of Deleted Items is another byte form of the store's.
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(top->GetHierarchyTable(0, &table), S_OK);
    SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_ENTRYID}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(HrQueryAllRows(table, columns.get(), nullptr, nullptr, 0, &rows), S_OK);
    std::vector<std::string> names;
    std::vector<BYTE> fromTable, inboxFromTable;
    for (ULONG row = 0; row < rows->cRows; ++row) {
        names.emplace_back(rows->aRow[row].lpProps[0].Value.lpszA);
        const SBinary& entryId = rows->aRow[row].lpProps[1].Value.bin;
        if (names.back() == "Deleted Items") fromTable.assign(entryId.lpb, entryId.lpb + entryId.cb);
        if (names.back() == "Inbox") inboxFromTable.assign(entryId.lpb, entryId.lpb + entryId.cb);
    }
    FreeProws(rows);
    UlRelease(table);
    // The table lists the child folders of the top of the information store in this order,
    // including Calendar, which the store properties do not name.
    EXPECT_EQ(names, (std::vector<std::string>{"Inbox", "Calendar", "Outbox", "Sent Items", "Deleted Items"}));
    ASSERT_FALSE(fromTable.empty());
    EXPECT_NE(fromTable, wastebasket);
    // same starts at 2, which is neither TRUE nor FALSE, so a comparison that never sets it cannot
    // pass for either answer.
    auto compare = [&](std::vector<BYTE> first, std::vector<BYTE> second, HRESULT expected = S_OK) {
        ULONG same = 2;
        EXPECT_EQ(alice->CompareEntryIDs(static_cast<ULONG>(first.size()), reinterpret_cast<LPENTRYID>(first.data()),
                                         static_cast<ULONG>(second.size()), reinterpret_cast<LPENTRYID>(second.data()),
                                         0, &same),
                  expected);
        return same;
    };
    // Different bytes name the same folder, so the store compares them as equal.
    EXPECT_EQ(compare(fromTable, wastebasket), TRUE);
    EXPECT_EQ(compare(inboxFromTable, wastebasket), FALSE);
    // Bytes of no known form give an error, and the result is FALSE.
    EXPECT_EQ(compare({1, 2, 3}, wastebasket, MAPI_E_UNKNOWN_ENTRYID), FALSE);
    auto* deleted = open<IMAPIFolder>(alice, fromTable, MAPI_FOLDER);
    EXPECT_EQ(string_property(deleted, PR_DISPLAY_NAME), "Deleted Items");
    UlRelease(deleted);

    // A message's entry ID opens a message, the folder's parent entry ID its parent.
    auto* inbox = child_folder(top, "Inbox");
    auto* projects = child_folder(inbox, "Projects");
    // Opening by the parent entry ID of Projects must lead back to Inbox, checked by comparing
    // with the table's Inbox entry ID.
    auto* parent = open<IMAPIFolder>(projects, binary_property(projects, PR_PARENT_ENTRYID), MAPI_FOLDER);
    EXPECT_EQ(compare(binary_property(parent, PR_ENTRYID), inboxFromTable), TRUE);
    LPMAPITABLE contents = nullptr;
    ASSERT_EQ(projects->GetContentsTable(0, &contents), S_OK);
    // With no columns set, the first column of the contents table is expected to be the message's
    // entry ID.
    ASSERT_EQ(contents->QueryRows(1, 0, &rows), S_OK);
    const SBinary& messageId = rows->aRow[0].lpProps[0].Value.bin;
    std::vector<BYTE> message(messageId.lpb, messageId.lpb + messageId.cb);
    FreeProws(rows);
    UlRelease(contents);
    auto* opened = open<IMessage>(alice, message, MAPI_MESSAGE);
    EXPECT_EQ(string_property(opened, PR_SUBJECT), "plan");
    UlRelease(opened);

    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    // A message's entry ID cannot be opened as a folder, and nothing is handed out.
    EXPECT_EQ(alice->OpenEntry(static_cast<ULONG>(message.size()), reinterpret_cast<LPENTRYID>(message.data()),
                               &IID_IMAPIFolder, 0, &type, &object),
              MAPI_E_INTERFACE_NOT_SUPPORTED);
    EXPECT_EQ(object, nullptr);
    // An entry of another store is no entry of this one.
    EXPECT_EQ(agent->OpenEntry(static_cast<ULONG>(message.size()), reinterpret_cast<LPENTRYID>(message.data()), nullptr, 0,
                               &type, &object),
              MAPI_E_INVALID_ENTRYID);

    // Objects are released in reverse order of opening, children before their parents and the
    // stores last.
    for (IUnknown* released : std::initializer_list<IUnknown*>{parent, projects, inbox, top, alice, agent})
        released->Release();
}

}  // namespace
