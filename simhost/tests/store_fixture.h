// A machine with a small organisation of mailboxes loaded by the tool and a MAPI session
// logged on as the agent, for tests of the stores, folders, messages and address book.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "org_fixture.h"
#include "simhost/exchange_admin.h"
#include "simhost/mapi.h"
#include "simhost/mapi_addressbook.h"
#include "simhost/mapi_calls.h"
#include "simhost/mapi_session.h"
#include "simhost/mapi_store.h"
#include "simhost/testing/mapi_leak_check.h"

namespace simhost::testing {

// The default storeDn for open_mailbox, naming the store on SRV1.
inline constexpr char kStoreDnSrv1[] = "/O=Org/OU=Site/CN=Configuration/CN=Servers/CN=SRV1/CN=NULL";
// Mailbox DNs matching the aliases AliceA, BobB and Odd of kStoreOrganisation, for open_mailbox's
// mailboxDn.
inline constexpr char kAliceDn[] = "/o=Org/ou=Site/cn=Recipients/cn=AliceA";
inline constexpr char kBobDn[] = "/o=Org/ou=Site/cn=Recipients/cn=BobB";
inline constexpr char kOddDn[] = "/o=Org/ou=Site/cn=Recipients/cn=Odd";

// Alice on SRV1 with dated items (two delivered at the same instant, one without a time
// or size), Bob on SRV2, a list, a remote user, Carol in Recipients/Sales, and "Odd
// Store" whose store names no Deleted Items and withholds its folder mask.
inline constexpr char kStoreOrganisation[] = R"({
  "organisation": "Org", "site": "Site", "servers": ["SRV1", "SRV2"],
  "agent": {"service": "Tarnwick", "server": "SRV1", "common_name": "Tarnwick",
            "object_guid": "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"},
  "containers": [
    {"name": "Recipients",
     "containers": [{"name": "Sales", "recipients": [
        {"display_name": "Carol Crane", "alias": "CarolC", "type": "mailuser"}]}],
     "recipients": [
       {"display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser", "server": "SRV1",
        "folders": [
          {"name": "Inbox", "items": [
             {"subject": "young", "delivered": "2024-03-01T00:00:00Z", "size": 30},
             {"subject": "tie one", "delivered": "2024-01-01T00:00:00Z", "size": 10},
             {"subject": "no time"},
             {"subject": "oldest", "delivered": "2023-01-01T00:00:00Z", "size": 5},
             {"subject": "tie two", "delivered": "2024-01-01T00:00:00Z", "size": 20}],
           "folders": [{"name": "Projects", "items": [{"subject": "plan", "delivered": "2022-06-01T12:00:00Z", "size": 7}]},
                       {"name": "Archive"}]},
          {"name": "Calendar"}]},
       {"display_name": "Bob Baker", "alias": "BobB", "type": "mailuser", "server": "SRV2"},
       {"display_name": "All Staff", "alias": "AllStaff", "type": "distlist"},
       {"display_name": "Ext Partner", "alias": "ExtP", "type": "remote", "withhold": ["PR_EMAIL_ADDRESS"]},
       {"display_name": "Odd Store", "alias": "Odd", "type": "mailuser",
        "store": {"without": ["Deleted Items"], "withhold": ["PR_VALID_FOLDER_MASK", "PR_IPM_SENTMAIL_ENTRYID"]}}
     ]}
  ]
})";

// SetUp builds the machine's organisation and logs on, and TearDown undoes it in reverse order.
// The base leak check runs last, after the session has been released.
class StoreTest : public MapiLeakCheck {
protected:
    void SetUp() override
    {
        auto file = machine.directory() / "organisation.json";
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // tool reads the file.
        std::ofstream(file) << kStoreOrganisation;
        auto loaded = run_tool(machine.directory(), {"org", "load", file.string()});
        // A failed load ends SetUp and shows the tool's error output.
        ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
        write_mailbox_service(kAgentDn);
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        LPPROFADMIN admin = nullptr;
        ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
        // One profile named "Agent" holding one message service "AGENTSVC", which the logon below
        // opens.
        ASSERT_EQ(admin->CreateProfile(const_cast<LPSTR>("Agent"), nullptr, 0, 0), S_OK);
        LPSERVICEADMIN services = nullptr;
        ASSERT_EQ(admin->AdminServices(const_cast<LPSTR>("Agent"), const_cast<LPSTR>(""), 0, 0, &services), S_OK);
        ASSERT_EQ(services->CreateMsgService(const_cast<LPSTR>("AGENTSVC"), nullptr, 0, 0), S_OK);
        // The admin objects serve only to build the profile, so they are released before logon.
        UlRelease(services);
        UlRelease(admin);
        ASSERT_EQ(MAPILogonEx(0, const_cast<LPSTR>("Agent"), const_cast<LPSTR>(""), MAPI_EXTENDED | MAPI_NEW_SESSION,
                              &session),
                  S_OK);
        // Started after logon, so the calls SetUp made are not in the record.
        mapi::start_recording_calls();
    }

    void TearDown() override
    {
        // Stopped before the session is released, so teardown calls are not recorded.
        mapi::stop_recording_calls();
        UlRelease(session);
        MAPIUninitialize();
        // Runs after MAPIUninitialize, so the leak check sees every MAPI object already released.
        MapiLeakCheck::TearDown();
    }

    // The agent's own store, opened as the stores table gives it.
    LPMDB open_default_store(ULONG flags = MAPI_BEST_ACCESS)
    {
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(session->GetMsgStoresTable(0, &table), S_OK);
        // The restriction keeps only rows whose PR_DEFAULT_STORE is true, the agent's own store.
        SPropValue isDefault{PR_DEFAULT_STORE, 0, {}};
        isDefault.Value.b = 1;
        SRestriction restriction{RES_PROPERTY, {}};
        restriction.res.resProperty = {RELOP_EQ, PR_DEFAULT_STORE, &isDefault};
        SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
        LPSRowSet rows = nullptr;
        EXPECT_EQ(HrQueryAllRows(table, columns.get(), &restriction, nullptr, 0, &rows), S_OK);
        LPMDB store = nullptr;
        // Anything other than exactly one row leaves store null; a caller then gets nullptr
        // without a failure recorded here.
        if (rows != nullptr && rows->cRows == 1) {
            const SBinary& entryId = rows->aRow[0].lpProps[0].Value.bin;
            EXPECT_EQ(session->OpenMsgStore(0, entryId.cb, reinterpret_cast<LPENTRYID>(entryId.lpb), nullptr, flags,
                                            &store),
                      S_OK);
        }
        FreeProws(rows);
        UlRelease(table);
        return store;
    }

    // A user's mailbox opened with administrative privilege through the agent's store.
    HRESULT open_mailbox(LPMDB agentStore, const char* mailboxDn, LPMDB* store, const char* storeDn = kStoreDnSrv1,
                         ULONG flags = OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_TAKE_OWNERSHIP)
    {
        *store = nullptr;
        LPEXCHANGEMANAGESTORE manage = nullptr;
        // Each failure is returned as it is, with *store left null.
        HRESULT hr = agentStore->QueryInterface(IID_IExchangeManageStore, reinterpret_cast<LPVOID*>(&manage));
        if (FAILED(hr)) return hr;
        ULONG cb = 0;
        LPENTRYID entryId = nullptr;
        hr = manage->CreateStoreEntryID(const_cast<LPSTR>(storeDn), const_cast<LPSTR>(mailboxDn), flags, &cb, &entryId);
        // Released before hr is checked, so it is released on both paths.
        manage->Release();
        if (FAILED(hr)) return hr;
        hr = session->OpenMsgStore(0, cb, entryId, nullptr, MAPI_BEST_ACCESS | 0xA1, store);
        // The entry ID is freed whatever OpenMsgStore returned.
        MAPIFreeBuffer(entryId);
        return hr;
    }

    // The store's property `tag` as a byte string (an entry ID); empty when it is absent.
    static std::vector<BYTE> binary_property(LPMAPIPROP object, ULONG tag)
    {
        SizedSPropTagArray<1> tags{1, {tag}};
        ULONG count = 0;
        LPSPropValue values = nullptr;
        std::vector<BYTE> bytes;
        // GetProps can succeed with a warning and return a PT_ERROR tag for a missing property, so
        // the tag is compared before the value is read.
        if (SUCCEEDED(object->GetProps(tags.get(), 0, &count, &values)) && values[0].ulPropTag == tag)
            bytes.assign(values[0].Value.bin.lpb, values[0].Value.bin.lpb + values[0].Value.bin.cb);
        MAPIFreeBuffer(values);
        return bytes;
    }

    static std::string string_property(LPMAPIPROP object, ULONG tag)
    {
        SizedSPropTagArray<1> tags{1, {tag}};
        ULONG count = 0;
        LPSPropValue values = nullptr;
        std::string text;
        // Same contract as binary_property: an empty string when the property is absent.
        if (SUCCEEDED(object->GetProps(tags.get(), 0, &count, &values)) && values[0].ulPropTag == tag)
            text = values[0].Value.lpszA;
        MAPIFreeBuffer(values);
        return text;
    }

    // Opens an entry of the store or folder `container` and checks its object type.
    template <typename Interface, typename Container>
    Interface* open(Container* container, const std::vector<BYTE>& entryId, ULONG expectedType,
                    ULONG flags = MAPI_MODIFY)
    {
        ULONG type = 0;
        LPUNKNOWN object = nullptr;
        // EXPECT rather than ASSERT, because an ASSERT cannot return a value here; on failure the
        // test is marked failed and null is returned.
        EXPECT_EQ(container->OpenEntry(static_cast<ULONG>(entryId.size()),
                                       reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(entryId.data())), nullptr, flags,
                                       &type, &object),
                  S_OK);
        EXPECT_EQ(type, expectedType);
        return static_cast<Interface*>(static_cast<void*>(object));
    }

    // The folder below `parent` with that name, through the hierarchy table.
    LPMAPIFOLDER child_folder(LPMAPIFOLDER parent, const std::string& name)
    {
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(parent->GetHierarchyTable(0, &table), S_OK);
        SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_ENTRYID}};
        LPSRowSet rows = nullptr;
        EXPECT_EQ(HrQueryAllRows(table, columns.get(), nullptr, nullptr, 0, &rows), S_OK);
        LPMAPIFOLDER folder = nullptr;
        for (ULONG row = 0; rows != nullptr && row < rows->cRows; ++row) {
            // Column 0 is PR_DISPLAY_NAME and column 1 PR_ENTRYID, in the order the columns were
            // requested.
            if (name != rows->aRow[row].lpProps[0].Value.lpszA) continue;
            const SBinary& entryId = rows->aRow[row].lpProps[1].Value.bin;
            // Opened with open's default MAPI_MODIFY and checked to be MAPI_FOLDER.
            folder = open<IMAPIFolder>(parent, std::vector<BYTE>(entryId.lpb, entryId.lpb + entryId.cb), MAPI_FOLDER);
        }
        FreeProws(rows);
        UlRelease(table);
        // Null when no child folder has that display name.
        return folder;
    }

    // Built before SetUp runs, so SIMHOST_DIR already names the new directory when the tool loads
    // the organisation; it is removed after TearDown.
    TempMachine machine;
    LPMAPISESSION session = nullptr;
};

}  // namespace simhost::testing
