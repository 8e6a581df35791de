// The address book through MAPI: the path of containers from the root down to a nested
// container, and the rows of a container's contents table with the values a recipient
// may lack.
#include <gtest/gtest.h>

#include <map>

#include "store_fixture.h"

namespace {

// The fixture opens the session's address book without dialogs and releases it before the base
// fixture tears the session down.
class MapiAddressBook : public simhost::testing::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &addressBook), S_OK);
    }
    void TearDown() override
    {
        UlRelease(addressBook);
        StoreTest::TearDown();
    }

    // The rows of a table, each a map of tag to value as text (binary as its size).
    static std::vector<std::map<ULONG, std::string>> read(LPMAPITABLE table, std::vector<ULONG> tags)
    {
        // An SPropTagArray starts with the tag count, followed by the tags. The braces make the
        // size the vector's single element, so the tags {PR_DISPLAY_NAME, PR_ENTRYID} give {2,
        // PR_DISPLAY_NAME, PR_ENTRYID}, and data() can be cast to the array type.
        std::vector<ULONG> array{static_cast<ULONG>(tags.size())};
        array.insert(array.end(), tags.begin(), tags.end());
        EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(array.data()), 0), S_OK);
        ULONG count = 0;
        // The count is taken and the cursor moved to the start so that a single QueryRows asks for
        // every row.
        EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
        EXPECT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
        LPSRowSet rows = nullptr;
        EXPECT_EQ(table->QueryRows(static_cast<LONG>(count), 0, &rows), S_OK);
        std::vector<std::map<ULONG, std::string>> read;
        for (ULONG row = 0; row < rows->cRows; ++row) {
            std::map<ULONG, std::string> values;
            for (ULONG index = 0; index < rows->aRow[row].cValues; ++index) {
                const SPropValue& value = rows->aRow[row].lpProps[index];
                switch (PROP_TYPE(value.ulPropTag)) {
                // Strings are kept as they are, longs as decimal text, and binaries as their cb
                // raw bytes, which child() later uses as an entry ID. Other types store no entry,
                // so a map's count() shows whether the row held the property.
                case PT_STRING8: values[value.ulPropTag] = value.Value.lpszA; break;
                case PT_LONG: values[value.ulPropTag] = std::to_string(value.Value.ul); break;
                case PT_BINARY: values[value.ulPropTag] = std::string(reinterpret_cast<char*>(value.Value.bin.lpb), value.Value.bin.cb); break;
                default: break;  // PT_ERROR: the row lacks it
                }
            }
            read.push_back(std::move(values));
        }
        // Every value has already been copied into a std::string, so the maps outlive the freed
        // row set.
        FreeProws(rows);
        return read;
    }

    // Opens the child container of that name through the parent's hierarchy table.
    LPABCONT child(LPABCONT parent, const std::string& name)
    {
        // The first row whose display name matches is opened through the parent's OpenEntry, and
        // the caller must release the returned container. When nothing matches, the test fails and
        // nullptr is returned.
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(parent->GetHierarchyTable(0, &table), S_OK);
        auto rows = read(table, {PR_DISPLAY_NAME, PR_ENTRYID});
        UlRelease(table);
        for (auto& row : rows) {
            // operator[] puts an empty string into a row that lacks a name, so such a row simply
            // does not match.
            if (row[PR_DISPLAY_NAME] != name) continue;
            std::string& entryId = row[PR_ENTRYID];
            ULONG type = 0;
            LPUNKNOWN object = nullptr;
            EXPECT_EQ(parent->OpenEntry(static_cast<ULONG>(entryId.size()), reinterpret_cast<LPENTRYID>(entryId.data()),
                                        nullptr, MAPI_DEFERRED_ERRORS, &type, &object),
                      S_OK);
            EXPECT_EQ(type, MAPI_ABCONT);
            return static_cast<LPABCONT>(static_cast<void*>(object));
        }
        ADD_FAILURE() << "no container " << name;
        return nullptr;
    }

    LPADRBOOK addressBook = nullptr;
};

TEST_F(MapiAddressBook, ContainersNestFromTheRootThroughOrganisationAndSite)
{
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    // A zero-length entry ID opens the address book's root container.
    ASSERT_EQ(addressBook->OpenEntry(0, nullptr, nullptr, 0, &type, &object), S_OK);
    EXPECT_EQ(type, MAPI_ABCONT);
    auto* root = static_cast<LPABCONT>(static_cast<void*>(object));
    auto* organisation = child(root, "Org");
    auto* site = child(organisation, "Site");
    auto* recipients = child(site, "Recipients");
    auto* sales = child(recipients, "Sales");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(string_property(sales, PR_DISPLAY_NAME), "Sales");

    LPMAPITABLE table = nullptr;
    ASSERT_EQ(site->GetHierarchyTable(0, &table), S_OK);
    // The site's hierarchy table lists Recipients but not Sales, which is nested one level below
    // it.
    EXPECT_EQ(read(table, {PR_DISPLAY_NAME}).size(), 1u);  // direct children only
    UlRelease(table);
    ASSERT_EQ(sales->GetContentsTable(0, &table), S_OK);
    auto carol = read(table, {PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_DISPLAY_TYPE});
    UlRelease(table);
    ASSERT_EQ(carol.size(), 1u);
    // Carol's email address is her DN, which runs through Recipients and Sales.
    EXPECT_EQ(carol[0][PR_EMAIL_ADDRESS], "/o=Org/ou=Site/cn=Recipients/cn=Sales/cn=CarolC");

    // A recipient's entry ID opens as a mail user, not as a container.
    ASSERT_EQ(recipients->GetContentsTable(0, &table), S_OK);
    auto rows = read(table, {PR_ENTRYID});
    UlRelease(table);
    // In the contents order the other test checks, the first row is Alice Archer.
    std::string& alice = rows[0][PR_ENTRYID];
    LPUNKNOWN user = nullptr;
    ASSERT_EQ(recipients->OpenEntry(static_cast<ULONG>(alice.size()), reinterpret_cast<LPENTRYID>(alice.data()), nullptr,
                                    MAPI_DEFERRED_ERRORS, &type, &user),
              S_OK);
    EXPECT_EQ(type, MAPI_MAILUSER);
    UlRelease(user);
    // An entry ID that the book does not know is refused with MAPI_E_UNKNOWN_ENTRYID instead of
    // being opened.
    BYTE garbage[] = {0, 0, 0, 0, 7};
    EXPECT_EQ(addressBook->OpenEntry(sizeof garbage, reinterpret_cast<LPENTRYID>(garbage), nullptr, 0, &type, &user),
              MAPI_E_UNKNOWN_ENTRYID);
    // Each container was opened with a reference of its own, so each is released once, from the
    // deepest up to the root.
    for (IUnknown* released : std::initializer_list<IUnknown*>{sales, recipients, site, organisation, root})
        released->Release();
}

TEST_F(MapiAddressBook, ContentsRowsGiveEachRecipientsTypeAndLackWhatIsWithheld)
{
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    ASSERT_EQ(addressBook->OpenEntry(0, nullptr, nullptr, 0, &type, &object), S_OK);
    auto* root = static_cast<LPABCONT>(static_cast<void*>(object));
    auto* organisation = child(root, "Org");
    auto* site = child(organisation, "Site");
    auto* recipients = child(site, "Recipients");
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(recipients->GetContentsTable(0, &table), S_OK);
    auto rows = read(table, {PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_DISPLAY_TYPE, PR_ENTRYID});
    UlRelease(table);
    struct Expected {
        const char* name;
        const char* type;
        bool address;
    };
    // Rows come in this order. Display types are compared as the decimal text that read() makes.
    // Only "Ext Partner" lacks an email address.
    const Expected expected[] = {{"Alice Archer", "0", true}, {"Bob Baker", "0", true}, {"All Staff", "1", true},
                                 {"Ext Partner", "6", false}, {"Odd Store", "0", true}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index][PR_DISPLAY_NAME], expected[index].name);
        EXPECT_EQ(rows[index][PR_DISPLAY_TYPE], expected[index].type);
        // read() drops PT_ERROR values, so whether the address is present shows in count(), not in
        // its value.
        EXPECT_EQ(rows[index].count(PR_EMAIL_ADDRESS) == 1, expected[index].address) << expected[index].name;
        // Every recipient, even one lacking an address, still has an entry ID.
        EXPECT_EQ(rows[index].count(PR_ENTRYID), 1u);
    }
    // The root and the organisation hold no recipients of their own.
    ASSERT_EQ(organisation->GetContentsTable(0, &table), S_OK);
    // The organisation's contents table is empty, because it holds only containers.
    EXPECT_TRUE(read(table, {PR_DISPLAY_NAME}).empty());
    UlRelease(table);
    for (IUnknown* released : std::initializer_list<IUnknown*>{recipients, site, organisation, root})
        released->Release();
}

}  // namespace
