// Simple MAPI behind MAPI32.DLL: a logon, mail delivered to recipients resolved by name,
// and the platform's codes for names that resolve to nobody or to several recipients.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "machine/mail_delivery.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "machine/recipient_directory.h"
#include "simhost/faults.h"
#include "simhost/library.h"
#include "simhost/mapi_store.h"
#include "simhost/simple_mapi.h"
#include "named_mail.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

// Each test loads a small organisation through the command-line tool, with two mail users whose
// names both begin with "Al" and one distribution list, and then takes the Simple MAPI entry
// points from MAPI32.DLL by name.
class SimpleMapi : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto file = machine_.directory() / "org.json";
        std::ofstream(file) << R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "containers": [
            {"name": "Recipients", "recipients": [
                {"display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser"},
                {"display_name": "Alan Ames", "alias": "AlanA", "type": "mailuser"},
                {"display_name": "Operators", "alias": "Ops", "type": "distlist"}]}]})";
        auto loaded = simhost::testing::run_tool(machine_.directory(), {"org", "load", file.string()});
        ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
        // The library is loaded afresh for each test and freed in TearDown.
        library_ = LoadLibraryA("MAPI32.DLL");
        ASSERT_NE(library_, nullptr);
        logon_ = reinterpret_cast<LPMAPILOGON>(GetProcAddress(library_, "MAPILogon"));
        send_ = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(library_, "MAPISendMail"));
        logoff_ = reinterpret_cast<LPMAPILOGOFF>(GetProcAddress(library_, "MAPILogoff"));
        ASSERT_TRUE(logon_ && send_ && logoff_);
    }
    void TearDown() override
    {
        FreeLibrary(library_);
        // Faults injected by a test are cleared here so that they cannot reach the next test.
        simhost::faults::clear();
    }

    // Builds the message from the names and files and sends it with no flags and no UI; the result
    // is the Simple MAPI code of MAPISendMail.
    ULONG send(LHANDLE session, std::vector<std::string> names, std::vector<MapiFileDesc> files = {})
    {
        simhost::testing::NamedMail mail(std::move(names), std::move(files));
        return send_(session, 0, mail.message(), 0, 0);
    }
    // Reads the submissions straight from the machine database, so each call shows what every send
    // so far has stored.
    std::vector<simhost::machine::Submission> mail()
    {
        auto database = simhost::machine::Database::open_machine();
        return simhost::machine::list_submissions(database);
    }

    simhost::testing::TempMachine machine_;
    HMODULE library_ = nullptr;
    LPMAPILOGON logon_ = nullptr;
    LPMAPISENDMAIL send_ = nullptr;
    LPMAPILOGOFF logoff_ = nullptr;
};

TEST_F(SimpleMapi, OneMailReachesEveryRecipientResolvedByName)
{
    LHANDLE session = 0;
    // The logon names no profile and no password and still yields a nonzero session.
    ASSERT_EQ(logon_(0, nullptr, nullptr, 0, 0, &session), SUCCESS_SUCCESS);
    EXPECT_NE(session, 0u);
    // "alice archer" matches a display name without regard to case, "Ops" an alias, and "Alan"
    // begins only "Alan Ames" and "AlanA".
    EXPECT_EQ(send(session, {"alice archer", "Ops", "Alan"}), SUCCESS_SUCCESS);
    auto sent = mail();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> names;
    for (const auto& recipient : sent[0].recipients) names.push_back(recipient.display_name);
    // The recipients keep the order in which the names were given.
    EXPECT_EQ(names, (std::vector<std::string>{"Alice Archer", "Operators", "Alan Ames"}));
    // A distribution list is not a mailbox: only the two mail users receive the mail.
    EXPECT_TRUE(sent[0].recipients[0].delivered);
    EXPECT_FALSE(sent[0].recipients[1].delivered);
    EXPECT_EQ(sent[0].subject, "Alert");
    EXPECT_EQ(sent[0].body, "Line one\nline two");

    // The same mail is read back through the tool's JSON listing to check that the tool reports
    // the distribution list by name.
    auto listed = simhost::testing::run_tool(machine_.directory(), {"mail", "list", "--json"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    auto json = nlohmann::json::parse(listed.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["recipients"][1]["name"], "Operators");
    // Alan's Inbox holds the one delivered copy with the same subject and body.
    auto inbox = simhost::testing::run_tool(machine_.directory(), {"mailbox", "show", "Alan Ames", "--json"});
    ASSERT_EQ(inbox.exit_code, 0) << inbox.err;
    auto items = nlohmann::json::parse(inbox.out)["folders"][0]["items"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["subject"], "Alert");
    EXPECT_EQ(items[0]["body"], "Line one\nline two");
    EXPECT_EQ(logoff_(session, 0, 0, 0), SUCCESS_SUCCESS);
    // After logoff the handle is no longer a session, so sending on it fails.
    EXPECT_EQ(send(session, {"Ops"}), MAPI_E_INVALID_SESSION);
}

TEST_F(SimpleMapi, NamesThatResolveToNobodyOrToSeveralFailTheWholeMail)
{
    LHANDLE session = 0;
    ASSERT_EQ(logon_(0, nullptr, nullptr, 0, 0, &session), SUCCESS_SUCCESS);
    // "Al" begins both "Alice Archer" and "Alan Ames", so it is ambiguous; in every case the valid
    // name "Ops" does not save the mail.
    EXPECT_EQ(send(session, {"Ops", "Nobody"}), MAPI_E_UNKNOWN_RECIPIENT);
    EXPECT_EQ(send(session, {"Ops", "Al"}), MAPI_E_AMBIGUOUS_RECIPIENT);
    // The underscore and percent sign are compared as literal characters, not as patterns.
    EXPECT_EQ(send(session, {"Ops", "A_ice%"}), MAPI_E_UNKNOWN_RECIPIENT);  // no wild cards
    EXPECT_EQ(send(session, {}), MAPI_E_INVALID_RECIPS);
    // None of the four failed sends stored a submission.
    EXPECT_TRUE(mail().empty());
    logoff_(session, 0, 0, 0);
}

// A name is looked for among display names and aliases without regard to case; a name
// equal to one wins over names that only begin with it, and a second recipient found the
// same way makes it ambiguous.
TEST_F(SimpleMapi, NamesResolveByDisplayNameOrAliasWithoutRegardToCase)
{
    // A second organisation is loaded beside the first; "Alic" below still finds Alice Archer, so
    // the load adds recipients rather than replacing them.
    auto file = machine_.directory() / "more.json";
    std::ofstream(file) << R"({"organisation": "Other", "site": "West", "servers": ["SRV1"], "containers": [
        {"name": "People", "recipients": [
            {"display_name": "Bea Brandt", "alias": "BeaB", "type": "mailuser"},
            {"display_name": "BEA BRANDT", "alias": "BeaB2", "type": "mailuser"},
            {"display_name": "Carl", "alias": "CarlC", "type": "mailuser"},
            {"display_name": "Carla Cruz", "alias": "CarlaC", "type": "mailuser"},
            {"display_name": "Dee", "alias": "DEE", "type": "mailuser"},
            {"display_name": "Fay", "alias": "FayF", "type": "mailuser"},
            {"display_name": "Fay Ford", "alias": "Fay2", "type": "remote"},
            {"display_name": "Gus Gray", "alias": "fay", "type": "mailuser"}]}]})";
    auto loaded = simhost::testing::run_tool(machine_.directory(), {"org", "load", file.string()});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    // In each case a name is sent alone. "bea brandt" equals two display names and is ambiguous,
    // while "carl" equals "Carl" exactly and wins over "Carla Cruz", which it only begins. "dee"
    // equals both the display name and the alias of the same recipient, so it is not ambiguous.
    // "Fay" equals "Fay" and Gus Gray's alias "fay". The trailing space in "Alice Archer " makes
    // that name unknown.
    struct Case {
        std::string name;
        ULONG result;
        std::string recipient;  // who receives it
    } const cases[] = {
        {"ALICE ARCHER", SUCCESS_SUCCESS, "Alice Archer"},
        {"alicea", SUCCESS_SUCCESS, "Alice Archer"},
        {"Alic", SUCCESS_SUCCESS, "Alice Archer"},
        {"op", SUCCESS_SUCCESS, "Operators"},
        {"Al", MAPI_E_AMBIGUOUS_RECIPIENT, ""},
        {"bea brandt", MAPI_E_AMBIGUOUS_RECIPIENT, ""},
        {"beab2", SUCCESS_SUCCESS, "BEA BRANDT"},
        {"carl", SUCCESS_SUCCESS, "Carl"},
        {"Car", MAPI_E_AMBIGUOUS_RECIPIENT, ""},
        {"carlac", SUCCESS_SUCCESS, "Carla Cruz"},
        {"dee", SUCCESS_SUCCESS, "Dee"},
        {"Fay", MAPI_E_AMBIGUOUS_RECIPIENT, ""},
        {"fay f", SUCCESS_SUCCESS, "Fay Ford"},
        {"Gus", SUCCESS_SUCCESS, "Gus Gray"},
        {"Aliz", MAPI_E_UNKNOWN_RECIPIENT, ""},
        {"Alice Archer ", MAPI_E_UNKNOWN_RECIPIENT, ""},
        {"", MAPI_E_UNKNOWN_RECIPIENT, ""},
    };
    LHANDLE session = 0;
    ASSERT_EQ(logon_(0, nullptr, nullptr, 0, 0, &session), SUCCESS_SUCCESS);
    for (const Case& c : cases) {
        // The count is taken before each send because the cases share one database and the
        // successful ones add mail.
        std::size_t before = mail().size();
        EXPECT_EQ(send(session, {c.name}), c.result) << c.name;
        auto sent = mail();
        // A failure must leave the count unchanged; a success that did not add exactly one mail is
        // caught by the same check.
        if (c.result != SUCCESS_SUCCESS || sent.size() != before + 1) {
            EXPECT_EQ(sent.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(sent.back().recipients.size(), 1u);
        EXPECT_EQ(sent.back().recipients[0].display_name, c.recipient) << c.name;
    }
    logoff_(session, 0, 0, 0);
}

// The copies of one mail in many Inboxes share its list of recipients: each copy shows all
// of them for as long as it is kept, whatever happens to the others, and the list goes with
// the last copy.
TEST_F(SimpleMapi, EachInboxCopyListsEveryRecipientUntilTheLastCopyGoes)
{
    LHANDLE session = 0;
    ASSERT_EQ(logon_(0, nullptr, nullptr, 0, 0, &session), SUCCESS_SUCCESS);
    // Three recipients, but only the two mail users get an Inbox copy.
    ASSERT_EQ(send(session, {"Alice Archer", "Alan Ames", "Ops"}), SUCCESS_SUCCESS);
    logoff_(session, 0, 0, 0);

    namespace m = simhost::machine;
    auto database = m::Database::open_machine();
    auto inboxOf = [&](const std::string& name) {
        // Takes the first recipient with the name and follows its mail store to the Inbox folder
        // ID; at(0) throws if no recipient has the name.
        return *m::find_mail_store_of_owner(database, m::recipients_named(database, name).at(0).id)->inbox;
    };
    // Collects the display name of every recipient of up to ten messages in arrival order, reading
    // each message's stored content.
    auto recipientNames = [&](int64_t folder) {
        std::vector<std::string> names;
        for (const auto& header : m::folder_messages(database, folder, m::MessageOrder::arrival, 0, 10)) {
            auto content = m::load_message_content(database, header.id);
            for (const auto& recipient : content->recipients) {
                for (const auto& property : recipient)
                    if (property.tag == PR_DISPLAY_NAME) names.push_back(std::get<std::string>(property.value));
            }
        }
        return names;
    };
    const std::vector<std::string> all = {"Alice Archer", "Alan Ames", "Operators"};
    int64_t alice = inboxOf("Alice Archer");
    int64_t alan = inboxOf("Alan Ames");
    // Each copy lists Operators as well, though the distribution list received no copy.
    EXPECT_EQ(recipientNames(alice), all);
    EXPECT_EQ(recipientNames(alan), all);

    // Returns the number of the first message in the folder, in the vector form that
    // delete_messages and copy_messages take.
    auto numberIn = [&](int64_t folder) {
        return std::vector<int64_t>{m::folder_messages(database, folder, m::MessageOrder::arrival, 0, 1).at(0).number};
    };
    EXPECT_EQ(m::delete_messages(database, alice, numberIn(alice)), 1u);
    EXPECT_EQ(recipientNames(alan), all);
    // A copy kept in another Inbox shares the list too, after its original is gone.
    EXPECT_EQ(m::copy_messages(database, alan, numberIn(alan), alice), 1u);
    EXPECT_EQ(m::delete_messages(database, alan, numberIn(alan)), 1u);
    EXPECT_EQ(recipientNames(alice), all);
    EXPECT_EQ(m::delete_messages(database, alice, numberIn(alice)), 1u);
    // Deleting the last copy removes the shared list, leaving no rows in the table.
    EXPECT_EQ(database.query_one("SELECT count(*) FROM mail_shared_recipients")->integer(0), 0);
}

TEST_F(SimpleMapi, AttachedFilesTravelWithTheMailAndMissingOnesStopIt)
{
    // The file is placed under drive_c so that the mail can name it as a C: path.
    std::filesystem::create_directories(machine_.directory() / "drive_c" / "Export");
    std::ofstream(machine_.directory() / "drive_c" / "Export" / "import.txt", std::ios::binary)
        << "A Alice Archer\tSMTP:alice@example.org\r\n";
    LHANDLE session = 0;
    ASSERT_EQ(logon_(0, nullptr, nullptr, 0, 0, &session), SUCCESS_SUCCESS);
    char missing[] = "C:\\Export\\none.txt";
    // One missing attachment stops the whole mail, and nothing is stored.
    EXPECT_EQ(send(session, {"Alice Archer"}, {{0, 0, 0, missing, nullptr, nullptr}}), MAPI_E_ATTACHMENT_NOT_FOUND);
    EXPECT_TRUE(mail().empty());

    char path[] = "c:\\export\\IMPORT.TXT";  // found without regard to case
    ASSERT_EQ(send(session, {"Alice Archer"}, {{0, 0, 0, path, nullptr, nullptr}}), SUCCESS_SUCCESS);
    auto sent = mail();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].attachments.size(), 1u);
    // The attachment takes its name from the path as given, not from the file's own case.
    EXPECT_EQ(sent[0].attachments[0].name, "IMPORT.TXT");
    // The text is 2 + 12 + 1 + 5 + 17 + 2 = 39 bytes, counting the tab and the closing carriage
    // return and line feed.
    EXPECT_EQ(sent[0].attachments[0].size, 39);
    EXPECT_EQ(sent[0].attachments[0].text, "A Alice Archer\tSMTP:alice@example.org\r\n");

    auto listed = simhost::testing::run_tool(machine_.directory(), {"mail", "list"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    // The listing shows the attachment's size and its first line of text after "> ", without the
    // carriage return.
    EXPECT_NE(listed.out.find("  attachment: IMPORT.TXT (39 bytes)\n    > A Alice Archer\tSMTP:alice@example.org\n"),
              std::string::npos)
        << listed.out;
    logoff_(session, 0, 0, 0);
}

TEST_F(SimpleMapi, AFailedLogonGivesNoSession)
{
    // The injected fault makes the next MAPILogon fail; TearDown clears it.
    simhost::faults::inject("MAPILogon");
    LHANDLE session = 0;
    EXPECT_EQ(logon_(0, nullptr, nullptr, 0, 0, &session), MAPI_E_LOGIN_FAILURE);
    EXPECT_EQ(session, 0u);
    // An arbitrary handle that no logon returned is refused as an invalid session.
    EXPECT_EQ(send(12345, {"Ops"}), MAPI_E_INVALID_SESSION);
}

TEST_F(SimpleMapi, CallsThatAreNotBuiltSaySo)
{
    auto resolve = reinterpret_cast<LPMAPIRESOLVENAME>(GetProcAddress(library_, "MAPIResolveName"));
    testing::internal::CaptureStderr();
    char name[] = "Ops";
    lpMapiRecipDesc recipient = nullptr;
    // The stub answers "not supported" and writes its own name to standard error.
    EXPECT_EQ(resolve(0, 0, name, 0, 0, &recipient), MAPI_E_NOT_SUPPORTED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MAPIResolveName"), std::string::npos);
}

}  // namespace
