// Sessions: logging on with a profile, the identity of the session and the agent's own
// directory object with its named properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "machine/directory.h"
#include "org_fixture.h"
#include "simhost/mapi.h"
#include "simhost/mapi_session.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using simhost::testing::kAgentDn;

// The GUID is the property set that every named property in this file is asked for; tag_of pairs
// it with a numeric ID to form each name.
constexpr GUID kConfigurationSet = {0x48862A08, 0xF786, 0x0114, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

// Each test loads the example organisation, writes the agent's mailbox service and starts MAPI
// with a profile administrator; TearDown releases them in reverse and then runs the inherited leak
// check.
class MapiSession : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(simhost::testing::load_example_organisation(machine, problem)) << problem;
        // Profiles made later by make_profile add the AGENTSVC service, and this call points that
        // service at the agent's mailbox.
        simhost::testing::write_mailbox_service(kAgentDn);
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    }
    void TearDown() override
    {
        UlRelease(admin);
        MAPIUninitialize();
        MapiLeakCheck::TearDown();
    }

    // Creates the profile and adds one AGENTSVC service to it, so a logon with the name finds the
    // mailbox written in SetUp or by a later write_mailbox_service.
    void make_profile(const char* name)
    {
        ASSERT_EQ(admin->CreateProfile(const_cast<LPSTR>(name), nullptr, 0, 0), S_OK);
        LPSERVICEADMIN services = nullptr;
        ASSERT_EQ(admin->AdminServices(const_cast<LPSTR>(name), const_cast<LPSTR>(""), 0, 0, &services), S_OK);
        EXPECT_EQ(services->CreateMsgService(const_cast<LPSTR>("AGENTSVC"), nullptr, 0, 0), S_OK);
        UlRelease(services);
    }

    // Asks the session for its identity's entry ID and opens it as a property object; the caller
    // releases what is returned, and the entry ID buffer is freed here.
    LPMAPIPROP open_identity(LPMAPISESSION session)
    {
        ULONG cb = 0;
        LPENTRYID entryId = nullptr;
        EXPECT_EQ(session->QueryIdentity(&cb, &entryId), S_OK);
        ULONG type = 0;
        LPUNKNOWN object = nullptr;
        EXPECT_EQ(session->OpenEntry(cb, entryId, &IID_IMAPIProp, MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS, &type, &object),
                  S_OK);
        EXPECT_EQ(type, MAPI_MAILUSER);
        MAPIFreeBuffer(entryId);
        return static_cast<LPMAPIPROP>(object);
    }

    // Looks up one numeric name in kConfigurationSet; with MAPI_CREATE a missing name is given a
    // new ID, and without it the result is expected to be a warning and an error tag.
    ULONG tag_of(LPMAPIPROP object, LONG id, ULONG flags = 0, HRESULT expected = S_OK)
    {
        MAPINAMEID name{const_cast<LPGUID>(&kConfigurationSet), MNID_ID, {id}};
        LPMAPINAMEID names[] = {&name};
        LPSPropTagArray tags = nullptr;
        EXPECT_EQ(object->GetIDsFromNames(1, names, flags, &tags), expected);
        ULONG tag = tags->aulPropTag[0];
        MAPIFreeBuffer(tags);
        return tag;
    }

    simhost::testing::TempMachine machine;
    LPPROFADMIN admin = nullptr;
};

TEST_F(MapiSession, TheSessionOutlivesItsProfileAndKnowsItsMailbox)
{
    make_profile("Agent Profile");
    LPMAPISESSION session = nullptr;
    // The profile was created as "Agent Profile", so this logon shows that profile names are
    // matched without regard to case.
    ASSERT_EQ(MAPILogonEx(0, const_cast<LPSTR>("AGENT PROFILE"), const_cast<LPSTR>(""),
                          MAPI_NT_SERVICE | MAPI_NO_MAIL | MAPI_EXTENDED | MAPI_NEW_SESSION, &session),
              S_OK);
    // The profile is deleted before the session is used: everything below must work from what the
    // logon already read.
    ASSERT_EQ(admin->DeleteProfile(const_cast<LPSTR>("Agent Profile"), 0), S_OK);

    ULONG cb = 0;
    LPENTRYID entryId = nullptr;
    ASSERT_EQ(session->QueryIdentity(&cb, &entryId), S_OK);
    // The entry ID ends in the mailbox's DN.
    ASSERT_GT(cb, std::strlen(kAgentDn));
    // The DN and its terminating zero fill the last strlen+1 bytes, so for a 100-byte ID and a
    // 40-character DN the string starts at offset 59.
    EXPECT_STREQ(reinterpret_cast<const char*>(entryId) + cb - std::strlen(kAgentDn) - 1, kAgentDn);
    MAPIFreeBuffer(entryId);

    LPMAPIPROP identity = open_identity(session);
    ASSERT_NE(identity, nullptr);
    SizedSPropTagArray<1> name{1, {PR_DISPLAY_NAME}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    EXPECT_EQ(identity->GetProps(name.get(), 0, &count, &values), S_OK);
    // The display name comes from the agent's directory object, not from the profile, which no
    // longer exists.
    EXPECT_STREQ(values[0].Value.lpszA, "Tarnwick");
    MAPIFreeBuffer(values);
    UlRelease(identity);
    UlRelease(session);
}

TEST_F(MapiSession, NamedPropertiesAreFoundButNeverMadeWithoutMapiCreate)
{
    make_profile("P");
    LPMAPISESSION session = nullptr;
    ASSERT_EQ(MAPILogonEx(0, const_cast<LPSTR>("P"), nullptr, MAPI_EXTENDED, &session), S_OK);
    LPMAPIPROP identity = open_identity(session);

    // Neither call passes MAPI_CREATE, so both names must already be known to the agent's object
    // for a real tag to come back.
    ULONG counter = tag_of(identity, 0x10078);
    ULONG sections = tag_of(identity, 0x26481);
    EXPECT_EQ(PROP_TYPE(counter), PT_UNSPECIFIED);
    // Named properties are mapped into the range from 0x8000 up, and two different names must not
    // share an ID.
    EXPECT_GE(PROP_ID(counter), 0x8000u);
    EXPECT_NE(PROP_ID(counter), PROP_ID(sections));
    EXPECT_EQ(tag_of(identity, 0x12345, 0, MAPI_W_ERRORS_RETURNED), PROP_TAG(PT_ERROR, 0));
    // Asking a second time still fails, so the first failed lookup did not create the name as a
    // side effect.
    EXPECT_EQ(tag_of(identity, 0x12345, 0, MAPI_W_ERRORS_RETURNED), PROP_TAG(PT_ERROR, 0));
    ULONG made = tag_of(identity, 0x12345, MAPI_CREATE);
    // Once created, the name keeps its ID: a lookup without MAPI_CREATE returns the same tag.
    EXPECT_EQ(tag_of(identity, 0x12345), made);

    // A fresh agent: counter 0, no sections property.
    SizedSPropTagArray<2> both{2, {CHANGE_PROP_TYPE(counter, PT_LONG), CHANGE_PROP_TYPE(sections, PT_MV_BINARY)}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // Only the sections property is missing, so the call reports a partial failure rather than
    // failing outright, and the counter still reads 0.
    EXPECT_EQ(identity->GetProps(both.get(), 0, &count, &values), MAPI_W_ERRORS_RETURNED);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(values[0].Value.l, 0);
    EXPECT_EQ(values[1].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(sections)));
    EXPECT_EQ(values[1].Value.err, MAPI_E_NOT_FOUND);
    MAPIFreeBuffer(values);

    // What the tool writes shows through the object that is already open.
    std::ofstream(machine.directory() / "values.json") << R"(["Daily", 1])";
    // The tool writes into the machine database, and the identity opened earlier sees the new
    // values without being reopened.
    ASSERT_EQ(simhost::testing::run_tool(machine.directory(), {"kestdata", "set", (machine.directory() / "values.json").string()})
                  .exit_code,
              0);
    EXPECT_EQ(identity->GetProps(both.get(), 0, &count, &values), S_OK);
    EXPECT_EQ(values[0].Value.l, 1);
    ASSERT_EQ(values[1].Value.MVbin.cValues, 1u);
    // u"KestData" is eight UTF-16 units plus a terminator, 18 bytes, so the comparison also checks
    // that the stored value ends in a zero unit.
    EXPECT_EQ(std::memcmp(values[1].Value.MVbin.lpbin[0].lpb, u"KestData", 18), 0);
    MAPIFreeBuffer(values);

    UlRelease(identity);
    UlRelease(session);
}

// The sections property can be many megabytes: a read of the change counter, which the
// agent makes at every tick, must not touch it. Sections the store cannot read show that.
TEST_F(MapiSession, AReadOfSomePropertiesReadsNoOthers)
{
    make_profile("P");
    LPMAPISESSION session = nullptr;
    ASSERT_EQ(MAPILogonEx(0, const_cast<LPSTR>("P"), nullptr, MAPI_EXTENDED, &session), S_OK);
    LPMAPIPROP identity = open_identity(session);
    ULONG counter = CHANGE_PROP_TYPE(tag_of(identity, 0x10078), PT_LONG);
    ULONG sections = CHANGE_PROP_TYPE(tag_of(identity, 0x26481), PT_MV_BINARY);
    {
        auto database = simhost::machine::Database::open_machine();
        auto agent = simhost::machine::find_directory_object(database, kAgentDn);
        ASSERT_TRUE(agent);
        // A string stored under a multi-valued binary tag cannot be read back, so any read that
        // includes this property fails.
        simhost::machine::set_object_property(database, agent->id, {sections, std::string("not a list of values")});
    }

    struct Case {
        std::vector<ULONG> tags;  // empty: all of them
        HRESULT expected;
    };
    // Only the reads that include sections fail: the counter alone, or the counter beside the
    // display name, must succeed; a null tag array asks for every property and so reaches
    // sections.
    for (const Case& read : {Case{{counter}, S_OK}, Case{{PR_DISPLAY_NAME, counter}, S_OK},
                             Case{{counter, sections}, MAPI_E_CALL_FAILED}, Case{{}, MAPI_E_CALL_FAILED}}) {
        // The vector is laid out as an SPropTagArray, the count first and then the tags, so it can
        // be passed to GetProps by a cast.
        std::vector<ULONG> asked(read.tags.size() + 1);
        asked[0] = static_cast<ULONG>(read.tags.size());
        std::copy(read.tags.begin(), read.tags.end(), asked.begin() + 1);
        ULONG count = 0;
        LPSPropValue values = nullptr;
        // Standard error is captured so that what the failing reads write does not reach the test
        // log; the text is discarded.
        testing::internal::CaptureStderr();
        EXPECT_EQ(identity->GetProps(read.tags.empty() ? nullptr : reinterpret_cast<LPSPropTagArray>(asked.data()), 0,
                                     &count, &values),
                  read.expected)
            << read.tags.size() << " tags";
        testing::internal::GetCapturedStderr();
        if (read.expected == S_OK) {
            ASSERT_EQ(count, read.tags.size());
            // The counter is the last tag in every successful case, so the last value is checked
            // against it.
            EXPECT_EQ(values[count - 1].ulPropTag, counter);
            EXPECT_EQ(values[count - 1].Value.l, 0);
        }
        MAPIFreeBuffer(values);
    }
    UlRelease(identity);
    UlRelease(session);
}

TEST_F(MapiSession, LogonNeedsAProfileWithAMailboxOfTheDirectory)
{
    LPMAPISESSION session = nullptr;
    // A profile name that does not exist, and no profile name at all, both fail as a logon
    // failure.
    EXPECT_EQ(MAPILogonEx(0, const_cast<LPSTR>("Nobody"), nullptr, MAPI_EXTENDED, &session), MAPI_E_LOGON_FAILED);
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED, &session), MAPI_E_LOGON_FAILED);

    ASSERT_EQ(admin->CreateProfile(const_cast<LPSTR>("Empty"), nullptr, 0, 0), S_OK);
    // A profile that exists but has no service is reported as unconfigured, not as a failed logon.
    EXPECT_EQ(MAPILogonEx(0, const_cast<LPSTR>("Empty"), nullptr, MAPI_EXTENDED, &session), MAPI_E_UNCONFIGURED);

    // The service written here names a DN that the test expects to be no mailbox of the directory,
    // so the profile made next is also unconfigured.
    simhost::testing::write_mailbox_service("/o=Org/ou=Site/cn=Recipients/cn=Stranger");
    make_profile("Stranger");
    EXPECT_EQ(MAPILogonEx(0, const_cast<LPSTR>("Stranger"), nullptr, MAPI_EXTENDED, &session), MAPI_E_UNCONFIGURED);
    // A failed logon leaves the output pointer null.
    EXPECT_EQ(session, nullptr);

    MAPIUninitialize();
    EXPECT_EQ(MAPILogonEx(0, const_cast<LPSTR>("Empty"), nullptr, MAPI_EXTENDED, &session), MAPI_E_NOT_INITIALIZED);
    // MAPI is started again so that TearDown's release and MAPIUninitialize still have a running
    // MAPI to close.
    MAPIInitialize(nullptr);
}

TEST_F(MapiSession, CallsNotBuiltYetSayWhichOnStandardError)
{
    make_profile("P");
    LPMAPISESSION session = nullptr;
    ASSERT_EQ(MAPILogonEx(0, const_cast<LPSTR>("P"), nullptr, MAPI_EXTENDED, &session), S_OK);
    LPMAPITABLE table = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(session->GetStatusTable(0, &table), MAPI_E_NO_SUPPORT);
    // The stub names the interface and method on standard error, which is what tells a reader
    // which call is missing.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("IMAPISession::GetStatusTable"), std::string::npos);

    BYTE garbage[] = {0, 0, 0, 0, 1, 2, 3};
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    testing::internal::CaptureStderr();
    // This entry ID is of no form the session knows, so OpenEntry reports no support; the capture
    // discards the message written for it.
    EXPECT_EQ(session->OpenEntry(sizeof garbage, reinterpret_cast<LPENTRYID>(garbage), nullptr, 0, &type, &object),
              MAPI_E_NO_SUPPORT);
    testing::internal::GetCapturedStderr();
    UlRelease(session);
}

}  // namespace
