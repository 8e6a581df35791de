// A machine with a small organisation loaded by the tool and the agent logged on to its
// own mailbox, as the agent's logon leaves it: the session, the address book and, when
// asked for, the default store and its Outbox in the agent's session objects.
#pragma once

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "agent_events.h"
#include "agent_session.h"
#include "simhost/mapi_admin.h"
#include "simhost/mapi_calls.h"
#include "simhost/private_profile.h"

namespace cleanup_testing {

// The agent's distinguished name, written below as one of the store provider's values so that the
// profile's private store is the agent's mailbox.
inline constexpr char szAgentDN[] = "/o=Org/ou=Site/cn=Recipients/cn=Tarnwick";
inline constexpr char szSrv1StoreDN[] = "/O=Org/OU=Site/CN=Configuration/CN=Servers/CN=SRV1/CN=NULL";

// The organisation of the engine's tests: mailboxes on two servers, a distribution list
// and a remote user.
inline nlohmann::json TestOrganisation()
{
    // Bob is on SRV2 while the agent is on SRV1. Carol, Dan and Eve differ from Alice only in
    // their store entries, giving the tests stores that vary from the usual.
    return nlohmann::json::parse(R"({
      "organisation": "Org", "site": "Site", "servers": ["SRV1", "SRV2"],
      "agent": { "service": "Tarnwick", "server": "SRV1", "common_name": "Tarnwick",
                 "object_guid": "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3" },
      "containers": [ { "name": "Recipients", "recipients": [
        { "display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser", "server": "SRV1",
          "folders": [
            { "name": "Inbox", "items": [ { "subject": "Q1 plan", "age_days": 120, "size": 10000 } ],
              "folders": [ { "name": "Projects", "items": [] } ] },
            { "name": "Deleted Items", "items": [] },
            { "name": "Calendar", "items": [] } ] },
        { "display_name": "Bob Baker", "alias": "BobB", "type": "mailuser", "server": "SRV2" },
        { "display_name": "Carol Clay", "alias": "CarolC", "type": "mailuser", "server": "SRV1",
          "store": { "withhold": ["PR_IPM_WASTEBASKET_ENTRYID"] } },
        { "display_name": "Dan Dale", "alias": "DanD", "type": "mailuser", "server": "SRV1",
          "store": { "withhold": ["PR_VALID_FOLDER_MASK"] } },
        { "display_name": "Eve East", "alias": "EveE", "type": "mailuser", "server": "SRV1",
          "store": { "without": ["Sent Items"] } },
        { "display_name": "All Staff", "alias": "AllStaff", "type": "distlist" },
        { "display_name": "Ext Partner", "alias": "ExtP", "type": "remote" } ] } ]
    })");
}

class AgentOrgTest : public AgentMachineTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it makes the machine and sets SIMHOST_DIR, which the
        // organisation load and the INF writes below rely on.
        AgentMachineTest::SetUp();
        LoadOrganisation(TestOrganisation());
        // The message service the agent's profile is made of: its private store is the
        // agent's own mailbox.
        const char szInf[] = "C:\\WINNT\\system32\\MAPISVC.INF";
        // The service's sections are written before the profile is made, because CreateMsgService
        // builds the service from the MAPISVC.INF entries.
        WritePrivateProfileStringA("Services", "AGENTSVC", "Agent Service", szInf);
        WritePrivateProfileStringA("AGENTSVC", "Providers", "AGENTSVC_MDB", szInf);
        WritePrivateProfileStringA("AGENTSVC_MDB", "3E030003", "MAPI_STORE_PROVIDER", szInf);
        WritePrivateProfileStringA("AGENTSVC_MDB", "30090003", "STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE", szInf);
        WritePrivateProfileStringA("AGENTSVC_MDB", "660C001E", "SRV1", szInf);
        WritePrivateProfileStringA("AGENTSVC_MDB", "660B001E", szAgentDN, szInf);

        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        // Set by hand because this fixture, not start-up, initialised MAPI.
        g_fMapiInitialized = TRUE;
        LPPROFADMIN lpAdmin = nullptr;
        ASSERT_EQ(MAPIAdminProfiles(0, &lpAdmin), S_OK);
        // These are writable arrays because the MAPI calls take non-const string pointers.
        char szProfile[] = "Tarnwick test";
        char szService[] = "AGENTSVC";
        char szNone[] = "";
        ASSERT_EQ(lpAdmin->CreateProfile(szProfile, nullptr, 0, 0), S_OK);
        LPSERVICEADMIN lpServices = nullptr;
        ASSERT_EQ(lpAdmin->AdminServices(szProfile, szNone, 0, 0, &lpServices), S_OK);
        ASSERT_EQ(lpServices->CreateMsgService(szService, nullptr, 0, 0), S_OK);
        lpServices->Release();
        // The flags ask for a new service session with no mail, as the agent logs on.
        ASSERT_EQ(MAPILogonEx(0, szProfile, szNone, MAPI_NT_SERVICE | MAPI_NO_MAIL | MAPI_EXTENDED | MAPI_NEW_SESSION,
                              &g_lpAgentSession),
                  S_OK);
        // The profile is deleted at once, and its result is not checked. The session keeps working
        // without it, as after start-up.
        lpAdmin->DeleteProfile(szProfile, 0);
        lpAdmin->Release();
        ASSERT_EQ(g_lpAgentSession->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &g_lpAgentAddrBook), S_OK);
    }
    void TearDown() override
    {
        // Recording stops before the session objects are released.
        simhost::mapi::stop_recording_calls();
        HrReleaseSessionObjects();
        AgentMachineTest::TearDown();
    }

    void LoadOrganisation(const nlohmann::json& organisation)
    {
        auto file = machine_ / "organisation.json";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the tool reads it.
        std::ofstream(file) << organisation.dump(2);
        auto result = simhost::testing::run_tool(machine_, {"org", "load", file.string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }

    // The agent's default store and Outbox, opened as the logon opens them.
    void OpenAgentStoreAndOutbox()
    {
        // The objects are placed in the agent's session globals, where the agent's code looks for
        // them.
        g_lpAgentStore = new CDefaultStore(g_lpAgentSession);
        ASSERT_EQ(g_lpAgentStore->HrOpenStore(MAPI_BEST_ACCESS), S_OK);
        g_lpAgentOutbox = new COutboxFolder(g_lpAgentStore);
        ASSERT_EQ(g_lpAgentOutbox->HrOpen(MAPI_BEST_ACCESS), S_OK);
    }

    // The arguments are taken by value, so "--json" is appended to a copy. On a failed run a null
    // JSON value is returned instead of parsing the output.
    nlohmann::json ToolJson(std::vector<std::string> arguments)
    {
        arguments.push_back("--json");
        auto result = simhost::testing::run_tool(machine_, arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.exit_code == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
    }
};

}  // namespace cleanup_testing
