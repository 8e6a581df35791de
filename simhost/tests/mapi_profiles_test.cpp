// MAPI profiles on the machine: creating, listing and deleting them, and adding a message
// service as MAPISVC.INF describes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/profile_store.h"
#include "mapi/stored_value.h"
#include "simhost/faults.h"
#include "simhost/mapi.h"
#include "simhost/mapi_admin.h"
#include "simhost/private_profile.h"
#include "simhost/testing/mapi_leak_check.h"
#include "temp_machine.h"

namespace {

// WritePrivateProfileStringA writes the service descriptions to this path, and CreateMsgService is
// expected to read them from there.
constexpr char kInf[] = "C:\\WINNT\\system32\\MAPISVC.INF";

// SetUp initializes MAPI before opening the profile administration object, and TearDown undoes
// both in reverse order before the base leak check runs.
class MapiProfiles : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    }
    void TearDown() override
    {
        UlRelease(admin);
        MAPIUninitialize();
        MapiLeakCheck::TearDown();
    }

    // The names come back in the table's row order, which the tests expect to be creation order.
    // Only PR_DISPLAY_NAME is requested, so it is always lpProps[0].
    std::vector<std::string> profile_names()
    {
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(admin->GetProfileTable(0, &table), S_OK);
        LPSRowSet rows = nullptr;
        SizedSPropTagArray<1> columns{1, {PR_DISPLAY_NAME}};
        EXPECT_EQ(HrQueryAllRows(table, columns.get(), nullptr, nullptr, 0, &rows), S_OK);
        std::vector<std::string> names;
        for (ULONG row = 0; row < rows->cRows; ++row) names.emplace_back(rows->aRow[row].lpProps[0].Value.lpszA);
        FreeProws(rows);
        UlRelease(table);
        return names;
    }

    static void write_rows(const std::vector<std::array<const char*, 3>>& rows)
    {
        // A nullptr value deletes the key and a nullptr key deletes the whole section. An ASSERT
        // failure returns only from this helper, so the calling test goes on.
        for (const auto& [section, key, value] : rows) ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, kInf));
    }

    // The Services section lists SAMPLE. Its own section names two provider sections and one extra
    // section. Values are symbolic names, pipe-joined flags, hex integers, hex byte strings or
    // comma lists.
    static void write_sample_service()
    {
        write_rows({
            {"Services", "SAMPLE", "Sample Service"},
            {"SAMPLE", "3001001e", "Sample From The File"},
            {"SAMPLE", "Providers", "SAMPLE_STORE, SAMPLE_AB"},
            {"SAMPLE", "Sections", "SAMPLE_SECTION"},
            {"SAMPLE", "3D0F101E", "a.dll,b.dll"},
            {"SAMPLE", "30090003", "SERVICE_SINGLE_COPY"},
            {"SAMPLE_STORE", "3E030003", "MAPI_STORE_PROVIDER"},
            {"SAMPLE_STORE", "30090003", "STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE"},
            {"SAMPLE_STORE", "66090003", "0C000000"},
            {"SAMPLE_STORE", "34140102", "5494A1C0297F101BA58708002B2A2517"},
            {"SAMPLE_AB", "3E030003", "MAPI_AB_PROVIDER"},
            {"SAMPLE_SECTION", "UID", "13DBB0C8AA05101A9BB000AA002FC45A"},
            {"SAMPLE_SECTION", "6602001E", "SRV1"},
        });
    }

    LPPROFADMIN admin = nullptr;
    simhost::testing::TempMachine machine;
};

// Profile administration is refused until MAPIInitialize succeeds. A rejected version or an
// injected failure leaves MAPI uninitialized, and the refusal clears the output pointer.
TEST(MapiProfilesWithoutInitialize, AdministrationNeedsMapiInitialize)
{
    LPPROFADMIN admin = reinterpret_cast<LPPROFADMIN>(1);
    EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_NOT_INITIALIZED);
    EXPECT_EQ(admin, nullptr);
    // Version 7 is not accepted.
    MAPIINIT_0 wrongVersion{7, 0};
    EXPECT_EQ(MAPIInitialize(&wrongVersion), MAPI_E_VERSION);
    EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_NOT_INITIALIZED);
    simhost::faults::inject("MAPIInitialize");
    EXPECT_EQ(MAPIInitialize(nullptr), MAPI_E_CALL_FAILED);
    EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_NOT_INITIALIZED);
}

TEST_F(MapiProfiles, NamesAreUniqueWithoutRegardToCase)
{
    EXPECT_EQ(admin->CreateProfile(const_cast<LPSTR>("Tarnwick 1"), nullptr, 0, 0), S_OK);
    EXPECT_EQ(admin->CreateProfile(const_cast<LPSTR>("Other"), nullptr, 0, 0), S_OK);
    // A name that differs from an existing one only in case counts as taken and gets
    // MAPI_E_NO_ACCESS; an empty name is invalid.
    EXPECT_EQ(admin->CreateProfile(const_cast<LPSTR>("TARNWICK 1"), nullptr, 0, 0), MAPI_E_NO_ACCESS);
    EXPECT_EQ(admin->CreateProfile(const_cast<LPSTR>(""), nullptr, 0, 0), MAPI_E_INVALID_PARAMETER);
    // The listed names keep the case they were created with.
    EXPECT_EQ(profile_names(), (std::vector<std::string>{"Tarnwick 1", "Other"}));

    // Deletion matches without regard to case. A second delete, or a delete of the empty name,
    // finds nothing.
    EXPECT_EQ(admin->DeleteProfile(const_cast<LPSTR>("tarnwick 1"), 0), S_OK);
    EXPECT_EQ(admin->DeleteProfile(const_cast<LPSTR>("tarnwick 1"), 0), MAPI_E_NOT_FOUND);
    EXPECT_EQ(admin->DeleteProfile(const_cast<LPSTR>(""), 0), MAPI_E_NOT_FOUND);
    EXPECT_EQ(profile_names(), (std::vector<std::string>{"Other"}));

    LPSERVICEADMIN services = nullptr;
    EXPECT_EQ(admin->AdminServices(const_cast<LPSTR>("Missing"), const_cast<LPSTR>(""), 0, 0, &services),
              MAPI_E_NOT_FOUND);
    // The refused call leaves the output pointer at nullptr.
    EXPECT_EQ(services, nullptr);
}

TEST_F(MapiProfiles, CreateMsgServiceReadsTheServiceFromMapisvcInf)
{
    write_sample_service();
    ASSERT_EQ(admin->CreateProfile(const_cast<LPSTR>("P"), nullptr, 0, 0), S_OK);
    LPSERVICEADMIN services = nullptr;
    // The lowercase "p" opens the profile created as "P".
    ASSERT_EQ(admin->AdminServices(const_cast<LPSTR>("p"), const_cast<LPSTR>(""), 0, 0, &services), S_OK);
    // The display name passed here is not what the table shows: the value from the file, "Sample
    // From The File", is expected instead.
    EXPECT_EQ(services->CreateMsgService(const_cast<LPSTR>("SAMPLE"), const_cast<LPSTR>("Given Name"), 0, 0), S_OK);

    LPMAPITABLE table = nullptr;
    ASSERT_EQ(services->GetMsgServiceTable(0, &table), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(HrQueryAllRows(table, nullptr, nullptr, nullptr, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    // Columns are read by position: 0 is the service name, 1 the display name and 3 the flags,
    // with the symbolic SERVICE_SINGLE_COPY turned into its value.
    EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszA, "SAMPLE");
    EXPECT_STREQ(rows->aRow[0].lpProps[1].Value.lpszA, "Sample From The File");
    EXPECT_EQ(rows->aRow[0].lpProps[3].Value.l, static_cast<LONG>(SERVICE_SINGLE_COPY));
    FreeProws(rows);
    UlRelease(table);
    UlRelease(services);

    auto database = simhost::machine::Database::open_machine();
    auto stored = simhost::machine::profile_services(database, "P");
    ASSERT_TRUE(stored);
    const auto& sections = stored->front().sections;
    // Four sections are stored: the service's own section first, then the providers in Providers
    // order, then the extra Sections entry.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[1].inf_section, "SAMPLE_STORE");
    EXPECT_EQ(sections[2].inf_section, "SAMPLE_AB");
    EXPECT_EQ(sections[3].inf_section, "SAMPLE_SECTION");
    // Provider properties keep file order. The symbolic name is converted, the pipe-joined flags
    // are ORed, the hex text 0C000000 is expected to be stored as 12, and 32 hex digits become a
    // 16-byte blob.
    EXPECT_EQ(std::get<int64_t>(sections[1].properties[0].value), MAPI_STORE_PROVIDER);
    EXPECT_EQ(std::get<int64_t>(sections[1].properties[1].value), STATUS_DEFAULT_STORE | STATUS_PRIMARY_STORE);
    EXPECT_EQ(std::get<int64_t>(sections[1].properties[2].value), 12);
    EXPECT_EQ(std::get<simhost::machine::Blob>(sections[1].properties[3].value).size(), 16u);
    // The section UID is stored as bytes decoded from its hex text, so the first byte is 0x13.
    EXPECT_EQ(std::to_integer<int>(sections[3].uid[0]), 0x13);
    EXPECT_EQ(std::get<std::string>(sections[3].properties[0].value), "SRV1");
    // The comma list of two DLL names is stored as one packed blob, and unpack_elements returns
    // its two entries.
    auto files = simhost::mapi::unpack_elements(std::get<simhost::machine::Blob>(sections[0].properties[1].value));
    EXPECT_EQ(files.size(), 2u);
}

// The service is refused while any part of its description is missing or unreadable, and no
// partial service is stored.
TEST_F(MapiProfiles, AServiceThatTheFileDoesNotDescribeWhollyIsNotAdded)
{
    ASSERT_EQ(admin->CreateProfile(const_cast<LPSTR>("P"), nullptr, 0, 0), S_OK);
    LPSERVICEADMIN services = nullptr;
    ASSERT_EQ(admin->AdminServices(const_cast<LPSTR>("P"), const_cast<LPSTR>(""), 0, 0, &services), S_OK);
    // SAMPLE is not yet in the file at all.
    EXPECT_EQ(services->CreateMsgService(const_cast<LPSTR>("SAMPLE"), nullptr, 0, 0), MAPI_E_NOT_FOUND);

    write_sample_service();
    // SAMPLE is removed from the Services section while its own sections remain.
    write_rows({{"Services", "SAMPLE", nullptr}});
    EXPECT_EQ(services->CreateMsgService(const_cast<LPSTR>("SAMPLE"), nullptr, 0, 0), MAPI_E_NOT_FOUND);

    // SAMPLE is listed again, but the SAMPLE_AB provider section is deleted.
    write_rows({{"Services", "SAMPLE", "Sample"}, {"SAMPLE_AB", nullptr, nullptr}});
    EXPECT_EQ(services->CreateMsgService(const_cast<LPSTR>("SAMPLE"), nullptr, 0, 0), MAPI_E_NOT_FOUND);

    // An unknown symbolic value is corrupt data rather than not found, and its text is reported on
    // stderr.
    write_rows({{"SAMPLE_AB", "3E030003", "MAPI_NO_SUCH_PROVIDER"}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(services->CreateMsgService(const_cast<LPSTR>("SAMPLE"), nullptr, 0, 0), MAPI_E_CORRUPT_DATA);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MAPI_NO_SUCH_PROVIDER"), std::string::npos);

    auto database = simhost::machine::Database::open_machine();
    EXPECT_TRUE(simhost::machine::profile_services(database, "P")->empty());
    UlRelease(services);
}

}  // namespace
