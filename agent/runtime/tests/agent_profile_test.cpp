// The agent's temporary profile on a machine with the example organisation: the unique
// name, the service's rows in MAPISVC.INF, the profile and its logon, the Parameters
// checks, the failures of each step and the lock that keeps two agents apart.
#include "agent_profile.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent_machine.h"
#include "installation_guid.h"
#include "simhost/clock.h"
#include "simhost/faults.h"
#include "simhost/mapi_session.h"
#include "simhost/mutex.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

// SetParameter opens this key without creating it, so every value these tests write lands in a key
// that must already exist.
const char szParameters[] = "SYSTEM\\CurrentControlSet\\Services\\Tarnwick\\Parameters";
// sizeof counts the terminating NUL, which lets the identity check step back exactly that many
// bytes from the end of the entry ID.
const char szAgentDn[] = "/o=Org/ou=Site/cn=Recipients/cn=Tarnwick";

// The file after a successful creation: every row in the order written, with the
// [Services] key taken out again.
std::string ExpectedMapiSvcInf(const std::string& server, const std::string& mailbox)
{
    // The text is compared whole with the file, so the order of sections and of rows within them
    // must match what the agent writes.
    const std::vector<std::pair<std::string, std::vector<std::string>>> sections = {
        {"Services", {}},
        {"MSEMS_EdkMbAgent",
         {"3001001e=Microsoft Exchange Mailbox Agent",
          "Providers=MSEMS_EdkMbAgent_DSA, MSEMS_EdkMbAgent_MDB, MSEMS_EdkMbAgent_Public, MSEMS_EdkMbAgent_MSX",
          "Sections=MSEMS_EdkMbAgent_Section", "3d0a001e=emsui.dll",
          "3d0f101e=emsui.dll,emsabp.dll,emsmdb.dll,emsuix.dll", "3d0b001e=EMSCfg", "30090003=SERVICE_SINGLE_COPY"}},
        {"MSEMS_EdkMbAgent_DSA",
         {"3001001e=Microsoft Exchange Directory Service", "3006001e=Microsoft Exchange Directory Service",
          "6602001e=" + server, "660c001e=" + server, "300a001e=emsabp.dll", "3e030003=MAPI_AB_PROVIDER"}},
        {"MSEMS_EdkMbAgent_MDB",
         {"3001001e=Private Folders", "3006001e=Microsoft Exchange Message Store", "300a001e=EMSMDB.DLL",
          "3e030003=MAPI_STORE_PROVIDER", "30090003=STATUS_PRIMARY_IDENTITY|STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE",
          "66090003=0C000000", "660a0003=01000000", "34140102=5494A1C0297F101BA58708002B2A2517",
          "660c001e=" + server, "660b001e=" + mailbox}},
        {"MSEMS_EdkMbAgent_MSX",
         {"3001001e=Microsoft Exchange Transport", "3006001e=Microsoft Exchange Transport", "300a001e=EMSMDB.DLL",
          "3e030003=MAPI_TRANSPORT_PROVIDER", "66090003=00000000", "660c001e=" + server, "660b001e=" + mailbox}},
        {"MSEMS_EdkMbAgent_Public",
         {"3001001e=Public Folders", "3006001e=Microsoft Exchange Message Store", "3e030003=MAPI_STORE_PROVIDER",
          "300a001e=EMSMDB.DLL", "660c001e=" + server, "30090003=STATUS_NO_DEFAULT_STORE", "66090003=06000000",
          "660a0003=03000000", "34140102=78b2fa70aff711cd9bc800aa002fc45a"}},
        {"MSEMS_EdkMbAgent_Section",
         {"UID=13DBB0C8AA05101A9BB000AA002FC45A", "66000003=01050000", "66050003=00000000", "66040003=03000000",
          "6602001e=" + server, "6603001e=" + mailbox}},
    };
    std::string text;
    int rows = 0;
    for (const auto& [name, lines] : sections) {
        text += "[" + name + "]\r\n";
        for (const auto& line : lines) text += line + "\r\n";
        // Only rows are counted, not headers: 7 + 6 + 10 + 7 + 9 + 6 gives the 45 checked below.
        rows += static_cast<int>(lines.size());
    }
    EXPECT_EQ(rows, 45);  // the 46 rows less the [Services] one
    return text;
}

// Each test runs between MAPIInitialize and MAPIUninitialize and must leave as many live global
// blocks as it found, on top of the base class's own check.
class AgentProfile : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        // This is taken before MAPIInitialize, so the blocks the initialization takes must be
        // given back by MAPIUninitialize for the count to match.
        globalBlocks = simhost::memory::live_global_blocks();
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        MAPIUninitialize();
        EXPECT_EQ(simhost::memory::live_global_blocks(), globalBlocks);
        MapiLeakCheck::TearDown();
    }

    std::string MapiSvcInf() const { return simhost::testing::read_file(machine.MapiSvcInf()); }

    // Writes exactly size bytes of data, so the caller decides whether a string carries its NUL.
    // An ASSERT failing here returns only from this helper, not from the test.
    static void SetParameter(const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, szParameters, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void SetString(const char* name, const std::string& text)
    {
        SetParameter(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

    // Reads every row of the profile table and takes the first column of each as an ANSI name, in
    // whatever order the table gives.
    std::vector<std::string> ProfileNames()
    {
        LPPROFADMIN admin = nullptr;
        EXPECT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(admin->GetProfileTable(0, &table), S_OK);
        LPSRowSet rows = nullptr;
        EXPECT_EQ(HrQueryAllRows(table, nullptr, nullptr, nullptr, 0, &rows), S_OK);
        std::vector<std::string> names;
        for (ULONG row = 0; row < rows->cRows; ++row) names.emplace_back(rows->aRow[row].lpProps[0].Value.lpszA);
        FreeProws(rows);
        UlRelease(table);
        UlRelease(admin);
        return names;
    }

    agent_test::AgentMachine machine;
    std::size_t globalBlocks = 0;
};

TEST(AgentProfileName, FitsTheBufferWithItsNulOrIsAllZeros)
{
    // A fixed clock makes the name depend only on the process and the clock, so the
    // one-millisecond step below is the only change between the two names.
    simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 23, 59, 30));
    struct Case {
        std::size_t prefix;
        HRESULT expected;
    };
    // A name is the prefix, a space and 24 lowercase hex digits, which is prefix + 25 characters
    // plus a NUL. A prefix of 229 needs 229 + 26 = 255 bytes and fits; 230 needs 256 and does not,
    // so these cases hold for a 255-byte buffer. An empty prefix still gets its space.
    for (const Case& c : {Case{229, S_OK}, Case{230, E_FAIL}, Case{0, S_OK}}) {
        std::string prefix(c.prefix, 'p');
        char szName[cbAgentProfileName];
        // Filling with 'x' first shows that a failure clears the whole buffer, not only its first
        // byte.
        std::memset(szName, 'x', sizeof(szName));
        EXPECT_EQ(HrMakeUniqueProfileName(prefix.c_str(), sizeof(szName), szName), c.expected) << c.prefix;
        if (c.expected == S_OK) {
            EXPECT_EQ(std::strlen(szName), c.prefix + 25);
            EXPECT_EQ(szName[c.prefix], ' ');
            for (std::size_t at = c.prefix + 1; at < c.prefix + 25; ++at)
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(szName[at])) && !std::isupper(szName[at]));
        } else {
            EXPECT_TRUE(std::all_of(szName, szName + sizeof(szName), [](char c) { return c == 0; }));
        }
    }

    char szFirst[cbAgentProfileName], szSecond[cbAgentProfileName], szPid[9];
    ASSERT_EQ(HrMakeUniqueProfileName("Tarnwick", sizeof(szFirst), szFirst), S_OK);
    simhost::clock::advance(std::chrono::milliseconds(1));
    ASSERT_EQ(HrMakeUniqueProfileName("Tarnwick", sizeof(szSecond), szSecond), S_OK);
    // "Tarnwick " is 9 characters and the process ID 8 more, so the first 17 characters are the
    // same in both names. The remaining 16 hex digits must differ once the clock has moved by a
    // millisecond.
    std::snprintf(szPid, sizeof(szPid), "%08x", GetCurrentProcessId());
    EXPECT_EQ(std::string(szFirst).substr(0, 17), std::string("Tarnwick ") + szPid);
    EXPECT_EQ(std::string(szFirst).substr(0, 17), std::string(szSecond).substr(0, 17));
    EXPECT_NE(std::string(szFirst).substr(17), std::string(szSecond).substr(17));
    simhost::clock::use_real();
}

TEST(AgentProfileName, AFailedTimeConversionGivesItsErrorOrEFail)
{
    // ERROR_SUCCESS stands for a failure that sets no last error. HRESULT_FROM_WIN32(0) is S_OK,
    // so the function must give E_FAIL instead.
    for (DWORD error : {ERROR_INVALID_PARAMETER, ERROR_SUCCESS}) {
        simhost::faults::inject("SystemTimeToFileTime", {error, std::nullopt});
        char szName[32];
        std::memset(szName, 'x', sizeof(szName));
        EXPECT_EQ(HrMakeUniqueProfileName("T", sizeof(szName), szName),
                  error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error));
        EXPECT_TRUE(std::all_of(szName, szName + sizeof(szName), [](char c) { return c == 0; }));
    }
    simhost::faults::clear();
}

TEST_F(AgentProfile, CreatesTheProfileThatLogsOnToTheAgentsMailbox)
{
    // Success leaves only this one profile and a file whose [Services] section is empty again.
    ASSERT_EQ(HrCreateAgentProfile("Tarnwick", "Tarnwick 0000"), S_OK);
    EXPECT_EQ(MapiSvcInf(), ExpectedMapiSvcInf("SRV1", szAgentDn));
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Tarnwick 0000"}));

    LPMAPISESSION session = nullptr;
    // The session is opened before the profile is deleted, and QueryIdentity below still answers
    // afterwards, so deleting the profile does not end an open session.
    ASSERT_EQ(MAPILogonEx(0, const_cast<LPSTR>("Tarnwick 0000"), const_cast<LPSTR>(""),
                          MAPI_NT_SERVICE | MAPI_NO_MAIL | MAPI_EXTENDED | MAPI_NEW_SESSION, &session),
              S_OK);
    EXPECT_EQ(HrDeleteAgentProfile("Tarnwick 0000"), S_OK);
    EXPECT_TRUE(ProfileNames().empty());
    ULONG cb = 0;
    LPENTRYID entryId = nullptr;
    ASSERT_EQ(session->QueryIdentity(&cb, &entryId), S_OK);
    // The DN and its NUL are the last sizeof(szAgentDn) bytes of the entry ID, and EXPECT_STREQ
    // reads from their start up to that NUL.
    EXPECT_STREQ(reinterpret_cast<const char*>(entryId) + cb - sizeof(szAgentDn), szAgentDn);
    MAPIFreeBuffer(entryId);
    UlRelease(session);

    EXPECT_EQ(HrDeleteAgentProfile("Tarnwick 0000"), MAPI_E_NOT_FOUND);
    EXPECT_EQ(HrDeleteAgentProfile(""), MAPI_E_NOT_FOUND);
}

TEST_F(AgentProfile, AnExistingNameInAnyCaseIsLeftAsItIs)
{
    LPPROFADMIN admin = nullptr;
    ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    // The taken name differs only in case, so the check for an existing profile ignores case.
    ASSERT_EQ(admin->CreateProfile(const_cast<LPSTR>("TARNWICK 0000"), nullptr, 0, 0), S_OK);
    UlRelease(admin);
    EXPECT_EQ(HrCreateAgentProfile("Tarnwick", "Tarnwick 0000"), E_ACCESSDENIED);
    // The name check comes before any row is written, so no MAPISVC.INF exists afterwards.
    EXPECT_FALSE(std::filesystem::exists(machine.MapiSvcInf()));

    // When the profile table cannot be read, the taken name is a plain failure.
    simhost::faults::inject("IProfAdmin::GetProfileTable");
    EXPECT_EQ(HrCreateAgentProfile("Tarnwick", "Tarnwick 0000"), E_FAIL);
}

TEST_F(AgentProfile, TheParametersAreCheckedBeforeAnythingIsMade)
{
    struct Case {
        const char* what;
        void (*arrange)(const agent_test::AgentMachine&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"the GUID of another installation", [](const agent_test::AgentMachine&) { SetString("ObjectGUID", "00000000-0000-0000-0000-000000000000"); },
         E_FAIL},
        {"a value of another type", [](const agent_test::AgentMachine&) { SetParameter("HomeDSA", REG_EXPAND_SZ, "SRV1", 5); }, E_FAIL},
        {"a missing value", [](const agent_test::AgentMachine& m) {
             // SiteDN is removed outright rather than emptied, so reading it fails with
             // ERROR_FILE_NOT_FOUND.
             m.Run({"reg", "delete", std::string("HKLM\\") + szParameters, "SiteDN"});
         }, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"a line break in a value", [](const agent_test::AgentMachine&) { SetString("CommonName", "Tarnwick\r\n[Services]"); }, E_FAIL},
        {"a tab in a value", [](const agent_test::AgentMachine&) { SetString("HomeDSA", "SRV1\tx"); }, E_FAIL},
    };
    // Each case reloads the organisation first, so the change made by the previous case does not
    // carry over.
    for (const Case& c : cases) {
        machine.Run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
        c.arrange(machine);
        EXPECT_EQ(HrCreateAgentProfile("Tarnwick", "P"), c.expected) << c.what;
        EXPECT_TRUE(ProfileNames().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(machine.MapiSvcInf())) << c.what;
    }
    // An unknown service name gives the Win32 not-found error as an HRESULT, while a 260-character
    // name gives a plain E_FAIL.
    EXPECT_EQ(HrCreateAgentProfile("NoSuchService", "P"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    std::string longName(260, 's');
    EXPECT_EQ(HrCreateAgentProfile(longName.c_str(), "P"), E_FAIL);
}

TEST_F(AgentProfile, ValuesAreReadAsTerminatedStringsHoweverStored)
{
    // The GUID in other letters, the server without its NUL, an empty common name.
    std::string guid = szInstallationGuid;
    // Lowercasing the installation GUID shows that the comparison ignores letter case.
    for (char& c : guid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    SetString("ObjectGUID", guid);
    // Four bytes leave out the NUL, yet the value must still read as SRV2.
    SetParameter("HomeDSA", REG_SZ, "SRV2", 4);
    // A zero-byte value reads as an empty common name, so the mailbox below is the site name
    // alone.
    SetParameter("CommonName", REG_SZ, "", 0);
    ASSERT_EQ(HrCreateAgentProfile("Tarnwick", "P"), S_OK);
    EXPECT_EQ(MapiSvcInf(), ExpectedMapiSvcInf("SRV2", "/o=Org/ou=Site/cn=Recipients/cn="));
    EXPECT_EQ(HrDeleteAgentProfile("P"), S_OK);

    // The site name is joined to the common name as it is, separator or not.
    SetString("SiteDN", "/o=Org/ou=Site");
    SetString("CommonName", "Tarnwick");
    ASSERT_EQ(HrCreateAgentProfile("Tarnwick", "P"), S_OK);
    EXPECT_EQ(MapiSvcInf(), ExpectedMapiSvcInf("SRV2", "/o=Org/ou=SiteTarnwick"));
    EXPECT_EQ(HrDeleteAgentProfile("P"), S_OK);
}

TEST_F(AgentProfile, AFailingRowEndsTheWritingWithItsError)
{
    for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_SUCCESS}) {
        // Each pass starts with no file, so the tail checked below comes from this pass alone.
        std::filesystem::remove(machine.MapiSvcInf());
        // Rows 1 to 10 are written; row 11 fails.
        simhost::faults::inject("WritePrivateProfileStringA", {error, std::nullopt}, 10);
        EXPECT_EQ(HrCreateAgentProfile("Tarnwick", "P"), error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error));
        simhost::faults::clear();
        std::string text = MapiSvcInf();
        // The [Services] row, written first, is still there, because the failure stops the writing
        // before that row would be taken out.
        EXPECT_NE(text.find("[Services]\r\nMSEMS_EdkMbAgent=Microsoft Exchange Mailbox Agent Profile\r\n"),
                  std::string::npos);
        // Row 1 is the [Services] row and rows 2 to 8 are the seven of MSEMS_EdkMbAgent. That
        // makes rows 9 and 10 the first two rows of the DSA section, which the file must end with.
        EXPECT_TRUE(text.ends_with("[MSEMS_EdkMbAgent_DSA]\r\n3001001e=Microsoft Exchange Directory Service\r\n"
                                   "3006001e=Microsoft Exchange Directory Service\r\n"));
        // The profile stays, without the service, for the caller to delete.
        EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"P"}));
        EXPECT_EQ(HrDeleteAgentProfile("P"), S_OK);
    }
}

TEST_F(AgentProfile, AFailingServiceKeepsTheServicesRow)
{
    for (const char* call : {"IProfAdmin::AdminServices", "IMsgServiceAdmin::CreateMsgService"}) {
        simhost::faults::inject(call, {0, static_cast<uint64_t>(static_cast<uint32_t>(MAPI_E_NO_ACCESS))});
        // Either call failing with MAPI_E_NO_ACCESS makes HrCreateAgentProfile return that same
        // code.
        EXPECT_EQ(HrCreateAgentProfile("Tarnwick", "P"), MAPI_E_NO_ACCESS) << call;
        simhost::faults::clear();
        // The [Services] row stays in the file even though the service was never added.
        EXPECT_NE(MapiSvcInf().find("MSEMS_EdkMbAgent=Microsoft Exchange Mailbox Agent Profile"), std::string::npos);
        LPMAPISESSION session = nullptr;
        // The profile exists but has no service, so a logon on it is refused with
        // MAPI_E_UNCONFIGURED.
        EXPECT_EQ(MAPILogonEx(0, const_cast<LPSTR>("P"), nullptr, MAPI_EXTENDED, &session), MAPI_E_UNCONFIGURED);
        EXPECT_EQ(HrDeleteAgentProfile("P"), S_OK);
    }
}

TEST_F(AgentProfile, AnotherHolderOfTheLockKeepsTheRowsUnwritten)
{
    // The mutex is created owned by this thread, so HrCreateAgentProfile on the other thread must
    // wait for it before writing any rows.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, szAgentServiceInfMutex);
    ASSERT_NE(mutex, nullptr);
    HRESULT created = S_FALSE;
    std::thread agent([&] { created = HrCreateAgentProfile("Tarnwick", "P"); });
    // The pause gives the thread time to reach the wait, and the missing file shows that nothing
    // was written while the lock was held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(machine.MapiSvcInf()));
    // Only the owning thread can release a mutex, and this thread owns it because the mutex was
    // created with initial ownership.
    EXPECT_TRUE(ReleaseMutex(mutex));
    agent.join();
    EXPECT_EQ(created, S_OK);
    EXPECT_EQ(MapiSvcInf(), ExpectedMapiSvcInf("SRV1", szAgentDn));
    CloseHandle(mutex);
    EXPECT_EQ(HrDeleteAgentProfile("P"), S_OK);
}

}  // namespace
