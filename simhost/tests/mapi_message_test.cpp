// Messages through MAPI: building one in the Outbox, addressing it through the address
// book, submitting it to a mailbox's Inbox, and what an unsaved message leaves behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "machine/database.h"
#include "store_fixture.h"

namespace {

using simhost::testing::kAliceDn;

// The fixture opens the default store as `agent`, then its Outbox through the entry ID that the
// store's PR_IPM_OUTBOX_ENTRYID property holds, then the session's address book without dialogs.
// The tests check their results through the machine's command-line tool and, in one case, the
// machine database directly.
class MapiMessage : public simhost::testing::StoreTest {
protected:
    // The base SetUp must run first, because `session` and the default store are reached through
    // it. An ASSERT failure here ends the test before its body runs.
    void SetUp() override
    {
        StoreTest::SetUp();
        agent = open_default_store();
        ASSERT_NE(agent, nullptr);
        outbox = open<IMAPIFolder>(agent, binary_property(agent, PR_IPM_OUTBOX_ENTRYID), MAPI_FOLDER, MAPI_BEST_ACCESS);
        ASSERT_EQ(session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &addressBook), S_OK);
    }
    void TearDown() override
    {
        // Objects are released in reverse order of acquisition. UlRelease accepts nullptr, so this
        // is also fine after a SetUp that stopped part-way.
        for (IUnknown* object : std::initializer_list<IUnknown*>{addressBook, outbox, agent}) UlRelease(object);
        // The base TearDown comes last, so the MAPI objects are already released when the store
        // fixture closes.
        StoreTest::TearDown();
    }

    // A one-entry address list of the given values, as a client builds it.
    static LPADRLIST address_list(std::vector<SPropValue> values)
    {
        // The list and the duplicated value array are two separate root buffers, which is how
        // FreePadrlist frees them. ScDupPropset deep-copies the values, so strings borrowed by
        // `values` may go away afterwards. Neither call's result is checked.
        LPADRLIST list = nullptr;
        MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(1)), reinterpret_cast<LPVOID*>(&list));
        LPSPropValue copy = nullptr;
        ScDupPropset(static_cast<int>(values.size()), values.data(), MAPIAllocateBuffer, &copy);
        list->cEntries = 1;
        // The fields are the reserved pad, the value count and the owned value array.
        list->aEntries[0] = {0, static_cast<ULONG>(values.size()), copy};
        return list;
    }

    // Alice's entry ID, resolved by her display name.
    std::vector<BYTE> alice_entry_id()
    {
        // ResolveName may replace the entry's value array. The entry ID bytes are copied into a
        // vector so they outlive FreePadrlist; if no PR_ENTRYID comes back, the result is empty.
        LPADRLIST list = address_list({string(PR_DISPLAY_NAME, "Alice Archer")});
        EXPECT_EQ(addressBook->ResolveName(0, 0, nullptr, list), S_OK);
        std::vector<BYTE> bytes;
        for (ULONG index = 0; index < list->aEntries[0].cValues; ++index) {
            const SPropValue& value = list->aEntries[0].rgPropVals[index];
            // This doubles as a check that the resolved address is Alice's distinguished name.
            if (value.ulPropTag == PR_EMAIL_ADDRESS) {
                EXPECT_STREQ(value.Value.lpszA, kAliceDn);
            }
            if (value.ulPropTag == PR_ENTRYID) bytes.assign(value.Value.bin.lpb, value.Value.bin.lpb + value.Value.bin.cb);
        }
        FreePadrlist(list);
        return bytes;
    }

    // The string is borrowed, not copied: `text` must stay valid until the value is duplicated or
    // used. The const_cast only satisfies the non-const field type.
    static SPropValue string(ULONG tag, const char* text)
    {
        SPropValue value{tag, 0, {}};
        value.Value.lpszA = const_cast<LPSTR>(text);
        return value;
    }

    // The machine tool's "mailbox show" output is parsed as JSON. A non-zero exit is reported
    // together with its stderr, but parsing is still attempted.
    nlohmann::json show(const char* mailbox)
    {
        auto shown = simhost::testing::run_tool(machine.directory(), {"mailbox", "show", mailbox, "--json"});
        EXPECT_EQ(shown.exit_code, 0) << shown.err;
        return nlohmann::json::parse(shown.out);
    }

    // The items of the mailbox's folder below the top of its store.
    nlohmann::json items(const char* mailbox, const std::string& name)
    {
        // Only the folders directly under the store's top are searched. A missing folder throws,
        // which fails the calling test.
        auto tree = show(mailbox);
        for (const auto& child : tree["folders"])
            if (child["name"] == name) return child["items"];
        throw std::runtime_error("no folder " + name);
    }

    LPMDB agent = nullptr;
    LPMAPIFOLDER outbox = nullptr;
    LPADRBOOK addressBook = nullptr;
};

// The message is saved to the Outbox, addressed by entry ID and submitted. It must then be in
// Alice's Inbox, with no copy in Tarnwick's Outbox or Sent Items, and listed once by the machine's
// mail log.
TEST_F(MapiMessage, AReportSentFromTheOutboxReachesTheOwnersInboxAndLeavesNoCopy)
{
    LPMESSAGE message = nullptr;
    ASSERT_EQ(outbox->CreateMessage(nullptr, MAPI_DEFERRED_ERRORS, &message), S_OK);
    // PR_DELETE_AFTER_SUBMIT is set true in the next line; it is why both the Outbox and Sent
    // Items are expected to be empty after submission.
    SPropValue props[4] = {string(PR_MESSAGE_CLASS, "IPM.Note"), string(PR_SUBJECT, "Sorvane Report"),
                           string(PR_BODY, "Line one\nline two"), {PR_DELETE_AFTER_SUBMIT, 0, {}}};
    props[3].Value.b = 1;
    ASSERT_EQ(message->SetProps(4, props, nullptr), S_OK);

    // The owner is named by entry ID under a display name that no longer matches.
    std::vector<BYTE> entryId = alice_entry_id();
    // The stale display name is what the delivered item shows, as "Alice (old name)" in its
    // recipients, while delivery follows the entry ID.
    SPropValue recipient[3] = {{PR_RECIPIENT_TYPE, 0, {}}, string(PR_DISPLAY_NAME, "Alice (old name)"),
                               {PR_ENTRYID, 0, {}}};
    recipient[0].Value.l = MAPI_TO;
    recipient[2].Value.bin = {static_cast<ULONG>(entryId.size()), entryId.data()};
    // The brace pair builds the vector from the three-element array as a range.
    LPADRLIST list = address_list({recipient, recipient + 3});
    LPSPropValue before = list->aEntries[0].rgPropVals;
    ASSERT_EQ(addressBook->ResolveName(0, 0, nullptr, list), S_OK);
    EXPECT_EQ(list->aEntries[0].rgPropVals, before);  // an entry with an entry ID is left as it is
    EXPECT_EQ(list->aEntries[0].cValues, 3u);
    ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, list), S_OK);
    FreePadrlist(list);
    // Clearing the read flag makes the delivered copy show "read": false.
    EXPECT_EQ(message->SetReadFlag(CLEAR_READ_FLAG), S_OK);
    // KEEP_OPEN_READWRITE keeps the message object open, so SubmitMessage can follow this save.
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    // Tarnwick's store shows four top-level folders; the saved message is the only Outbox item.
    EXPECT_EQ(show("Tarnwick")["folders"].size(), 4u);
    EXPECT_EQ(items("Tarnwick", "Outbox").size(), 1u);
    ASSERT_EQ(message->SubmitMessage(FORCE_SUBMIT), S_OK);
    // Once submitted, the message accepts no more saves.
    EXPECT_EQ(message->SaveChanges(0), MAPI_E_NO_ACCESS);
    UlRelease(message);

    EXPECT_TRUE(items("Tarnwick", "Outbox").empty());
    EXPECT_TRUE(items("Tarnwick", "Sent Items").empty());
    auto inbox = items("Alice Archer", "Inbox");
    const nlohmann::json* report = nullptr;
    for (const auto& item : inbox)
        if (item["subject"] == "Sorvane Report") report = &item;
    ASSERT_NE(report, nullptr);
    EXPECT_EQ((*report)["sender"], "Tarnwick");
    EXPECT_EQ((*report)["recipients"], nlohmann::json::array({"Alice (old name)"}));
    EXPECT_EQ((*report)["body"], "Line one\nline two");
    EXPECT_EQ((*report)["read"], false);
    EXPECT_FALSE((*report)["delivered"].is_null());

    // The mail log holds exactly one submission, with Alice's distinguished name as the recipient
    // address and the delivery recorded as done.
    auto listed = simhost::testing::run_tool(machine.directory(), {"mail", "list", "--json"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    auto mail = nlohmann::json::parse(listed.out);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0]["sender"], "Tarnwick");
    EXPECT_EQ(mail[0]["subject"], "Sorvane Report");
    EXPECT_EQ(mail[0]["recipients"][0]["address"], kAliceDn);
    EXPECT_EQ(mail[0]["recipients"][0]["delivered"], true);
}

// A submission that fails midway must roll back completely and remain retryable. A message whose
// stored copy or folder has vanished must be refused without sending anything.
TEST_F(MapiMessage, ASubmissionThatCannotFinishSendsNothingAndLeavesTheMessageAsItWas)
{
    // The test goes around MAPI to the machine database, to count submissions and to plant
    // triggers and deletions.
    auto database = simhost::machine::Database::open_machine();
    auto sent = [&] { return database.query_one("SELECT count(*) FROM mail_submissions")->integer(0); };
    // A report deleted once sent, built as the agent builds it; saved first when asked.
    auto report = [&](bool saved) {
        LPMESSAGE message = nullptr;
        EXPECT_EQ(outbox->CreateMessage(nullptr, MAPI_DEFERRED_ERRORS, &message), S_OK);
        SPropValue props[2] = {string(PR_SUBJECT, "Sorvane Report"), {PR_DELETE_AFTER_SUBMIT, 0, {}}};
        props[1].Value.b = 1;
        EXPECT_EQ(message->SetProps(2, props, nullptr), S_OK);
        std::vector<BYTE> entryId = alice_entry_id();
        SPropValue recipient[3] = {{PR_RECIPIENT_TYPE, 0, {}}, string(PR_DISPLAY_NAME, "Alice Archer"), {PR_ENTRYID, 0, {}}};
        recipient[0].Value.l = MAPI_TO;
        recipient[2].Value.bin = {static_cast<ULONG>(entryId.size()), entryId.data()};
        LPADRLIST list = address_list({recipient, recipient + 3});
        EXPECT_EQ(message->ModifyRecipients(MODRECIP_ADD, list), S_OK);
        FreePadrlist(list);
        if (saved) {
            EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        }
        return message;
    };

    // The store refuses, part-way, to let the sent message go: the whole submission is
    // undone and the message can be sent once it lets go.
    database.exec("CREATE TRIGGER refuse BEFORE DELETE ON mail_messages BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger aborts every delete from mail_messages. Removing this delete-after-submit report
    // therefore fails once the submission has begun.
    LPMESSAGE held = report(true);
    EXPECT_EQ(held->SubmitMessage(FORCE_SUBMIT), MAPI_E_CALL_FAILED);
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(items("Tarnwick", "Outbox").size(), 1u);
    // With no submission recorded, the Inbox is expected to keep five items, so nothing reached
    // Alice.
    EXPECT_EQ(items("Alice Archer", "Inbox").size(), 5u);
    database.exec("DROP TRIGGER refuse");
    // The same message object, left as it was, submits successfully once the trigger is gone.
    EXPECT_EQ(held->SubmitMessage(FORCE_SUBMIT), S_OK);
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(items("Tarnwick", "Outbox").empty());
    UlRelease(held);

    // A saved message that is gone, and an unsaved one whose folder is gone.
    LPMESSAGE gone = report(true);
    // All of Tarnwick's Outbox rows are deleted, which removes the saved report behind the open
    // `gone` object.
    database.run("DELETE FROM mail_messages WHERE folder_id = (SELECT outbox FROM mail_stores s "
                 "JOIN directory_objects o ON o.id = s.owner_id WHERE o.display_name = 'Tarnwick')");
    EXPECT_EQ(gone->SubmitMessage(FORCE_SUBMIT), MAPI_E_OBJECT_DELETED);
    // The unsaved message has no row of its own, so its Outbox folder row is deleted instead.
    LPMESSAGE unsaved = report(false);
    database.run("DELETE FROM mail_folders WHERE name = 'Outbox' AND store_id = (SELECT s.id FROM mail_stores s "
                 "JOIN directory_objects o ON o.id = s.owner_id WHERE o.display_name = 'Tarnwick')");
    EXPECT_EQ(unsaved->SubmitMessage(FORCE_SUBMIT), MAPI_E_OBJECT_DELETED);
    // The count stays at the one submission made after the trigger was dropped.
    EXPECT_EQ(sent(), 1);
    UlRelease(gone);
    UlRelease(unsaved);
}

// A created but unsaved message leaves no Outbox item. A computed property is refused per property
// rather than failing the whole SetProps call.
TEST_F(MapiMessage, AnUnsavedMessageLeavesNothingBehind)
{
    LPMESSAGE message = nullptr;
    ASSERT_EQ(outbox->CreateMessage(nullptr, 0, &message), S_OK);
    SPropValue subject = string(PR_SUBJECT, "draft");
    ASSERT_EQ(message->SetProps(1, &subject, nullptr), S_OK);
    // The message is released without SaveChanges.
    UlRelease(message);
    EXPECT_TRUE(items("Tarnwick", "Outbox").empty());

    // A message without recipients is not sent; a computed property is refused.
    ASSERT_EQ(outbox->CreateMessage(nullptr, 0, &message), S_OK);
    // SetProps returns S_OK overall and reports the refusal in the problem array, which is a MAPI
    // buffer freed with MAPIFreeBuffer.
    SPropValue size{PR_MESSAGE_SIZE, 0, {}};
    LPSPropProblemArray problems = nullptr;
    ASSERT_EQ(message->SetProps(1, &size, &problems), S_OK);
    ASSERT_NE(problems, nullptr);
    EXPECT_EQ(problems->aProblem[0].scode, MAPI_E_COMPUTED);
    MAPIFreeBuffer(problems);
    // Submission is checked for recipients before anything is sent; this message has none.
    EXPECT_EQ(message->SubmitMessage(0), MAPI_E_NO_RECIPIENTS);
    UlRelease(message);
    EXPECT_TRUE(items("Tarnwick", "Outbox").empty());
}

// Matching is on the whole display name, without regard to case: "Alice" alone is not found. Each
// kind of entry reports its display type, and the caller's PR_RECIPIENT_TYPE of MAPI_CC must
// survive resolution along with a new PR_ENTRYID.
TEST_F(MapiMessage, ResolveNameFindsRecipientsByDisplayName)
{
    struct Case {
        const char* name;
        HRESULT expected;
        ULONG displayType;
    };
    const Case cases[] = {
        {"alice ARCHER", S_OK, DT_MAILUSER},
        {"All Staff", S_OK, DT_DISTLIST},
        {"Ext Partner", S_OK, DT_REMOTE_MAILUSER},
        {"Nobody", MAPI_E_NOT_FOUND, 0},
        {"Alice", MAPI_E_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SPropValue type{PR_RECIPIENT_TYPE, 0, {}};
        type.Value.l = MAPI_CC;
        LPADRLIST list = address_list({string(PR_DISPLAY_NAME, c.name), type});
        EXPECT_EQ(addressBook->ResolveName(0, 0, nullptr, list), c.expected) << c.name;
        if (c.expected == S_OK) {
            // The two flags accumulate over all the values, because the order of the resolved
            // values is not checked.
            bool entryId = false, kept = false;
            for (ULONG index = 0; index < list->aEntries[0].cValues; ++index) {
                const SPropValue& value = list->aEntries[0].rgPropVals[index];
                entryId = entryId || value.ulPropTag == PR_ENTRYID;
                kept = kept || (value.ulPropTag == PR_RECIPIENT_TYPE && value.Value.l == MAPI_CC);
                if (value.ulPropTag == PR_DISPLAY_TYPE) {
                    EXPECT_EQ(value.Value.ul, c.displayType) << c.name;
                }
            }
            EXPECT_TRUE(entryId && kept) << c.name;
        }
        FreePadrlist(list);
    }
}

}  // namespace
