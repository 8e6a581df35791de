/*
 * Resolves each recipient of a sent mail against the directory, adds one shared delivered copy to
 * the Inbox of every mail user whose store has one, and records the submission with its recipients
 * and attachments stored as JSON text. submit_mail does all of this inside one database
 * transaction, so the delivered copies and the record are kept together or not at all.
 * list_submissions reads the records back, parsing the same JSON keys that recipients_json and
 * attachments_json write.
 */
#include "machine/mail_delivery.h"

#include <nlohmann/json.hpp>

#include "machine/directory.h"
#include "machine/iso_time.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "machine/recipient_directory.h"
#include "simhost/mapi_store.h"

namespace simhost::machine {
namespace {

// The one recipient the outgoing recipient names, if the directory has exactly one.
std::optional<DirectoryObject> find_recipient(Database& database, const OutgoingRecipient& recipient)
{
    // A DN given by the sender decides alone: when it names no entry, the display name is not
    // tried.
    if (recipient.dn) return find_directory_object(database, *recipient.dn);
    auto named = recipients_named(database, recipient.display_name);
    // A display name shared by two or more entries gives nullopt rather than a guess.
    if (named.size() == 1) return named.front();
    // A name that looks like a DN is looked up as one only when no entry has it as its display
    // name.
    if (named.empty() && recipient.display_name.starts_with("/")) return find_directory_object(database, recipient.display_name);
    return std::nullopt;
}

MessageContent delivered_copy(const OutgoingMail& mail, const std::vector<RecipientOutcome>& outcomes, int64_t now)
{
    MessageContent content;
    content.delivery_time = now;
    // Without a given size, the text lengths are summed: subject "Hi" (2), body "Hello" (5), class
    // "IPM.Note" (8) and sender "Ann" (3) give 18.
    content.size = mail.size.value_or(static_cast<int64_t>(mail.subject.size() + mail.body.size() +
                                                           mail.message_class.size() + mail.sender_name.size()));
    content.flags = 0;  // unread
    // The caller's properties come first and the fixed ones are appended after them.
    content.properties = mail.properties;
    content.properties.push_back({PR_MESSAGE_CLASS, mail.message_class});
    content.properties.push_back({PR_SUBJECT, mail.subject});
    content.properties.push_back({PR_BODY, mail.body});
    content.properties.push_back({PR_SENDER_NAME, mail.sender_name});
    content.properties.push_back({PR_SENDER_EMAIL_ADDRESS, mail.sender_address});
    content.properties.push_back({PR_CLIENT_SUBMIT_TIME, now});
    for (const RecipientOutcome& outcome : outcomes) {
        RecipientProperties recipient{{PR_RECIPIENT_TYPE, static_cast<int64_t>(outcome.type)},
                                      {PR_DISPLAY_NAME, outcome.display_name}};
        // A recipient the directory did not find keeps only its type and display name, with no
        // address type.
        if (!outcome.address.empty()) {
            recipient.push_back({PR_ADDRTYPE, std::string("EX")});
            recipient.push_back({PR_EMAIL_ADDRESS, outcome.address});
        }
        content.recipients.push_back(std::move(recipient));
    }
    return content;
}

nlohmann::json recipients_json(const std::vector<RecipientOutcome>& outcomes)
{
    auto array = nlohmann::json::array();
    for (const auto& outcome : outcomes)
        array.push_back({{"type", outcome.type},
                         {"name", outcome.display_name},
                         {"address", outcome.address},
                         {"delivered", outcome.delivered}});
    return array;
}

std::vector<MailAttachment> attachments_from_json(const nlohmann::json& array)
{
    std::vector<MailAttachment> attachments;
    for (const auto& attachment : array) {
        // at() throws when a key is absent; "text" must be present but may be null, which leaves
        // the text as nullopt.
        MailAttachment read{attachment.at("name").get<std::string>(), attachment.at("size").get<int64_t>(), std::nullopt};
        if (attachment.at("text").is_string()) read.text = attachment.at("text").get<std::string>();
        attachments.push_back(std::move(read));
    }
    return attachments;
}

}  // namespace

nlohmann::json attachments_json(const std::vector<MailAttachment>& attachments)
{
    auto array = nlohmann::json::array();
    for (const auto& attachment : attachments)
        array.push_back({{"name", attachment.name},
                         {"size", attachment.size},
                         {"text", attachment.text ? nlohmann::json(*attachment.text) : nlohmann::json()}});
    return array;
}

Submission submit_mail(Database& database, const OutgoingMail& mail, clock::TimePoint now)
{
    ensure_mail_schema(database);
    return database.transaction([&] {
        // The id stays 0 until the record is inserted below.
        Submission submission{0, now, mail.sender_name, mail.sender_address, {}, mail.subject, mail.body, mail.attachments};
        std::vector<int64_t> inboxes;
        for (const OutgoingRecipient& recipient : mail.recipients) {
            RecipientOutcome outcome{recipient.type, recipient.display_name, {}, false};
            if (auto object = find_recipient(database, recipient)) {
                outcome.address = object->dn;
                // Only a mail user can receive a copy; any other class found still gets its DN
                // recorded, but is not delivered.
                if (object->object_class == "mailuser") {
                    auto store = find_mail_store_of_owner(database, object->id);
                    if (store && store->inbox) {
                        inboxes.push_back(*store->inbox);
                        outcome.delivered = true;
                    }
                }
            }
            submission.recipients.push_back(std::move(outcome));
        }
        // The copy is built after the loop, so every Inbox copy lists all recipients, delivered or
        // not; it uses file time, while the record stores Unix microseconds of the same instant.
        MessageContent copy = delivered_copy(mail, submission.recipients, to_file_time(now));
        // With no deliverable recipient the list is empty and no copy is added, but the submission
        // is still recorded.
        add_message_copies(database, inboxes, copy);
        database.run("INSERT INTO mail_submissions (time, sender, sender_address, subject, body, recipients, attachments) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     to_unix_micros(now), mail.sender_name, mail.sender_address, mail.subject, mail.body,
                     recipients_json(submission.recipients).dump(), attachments_json(mail.attachments).dump());
        submission.id = database.last_insert_id();
        return submission;
    });
}

std::vector<Submission> list_submissions(Database& database)
{
    ensure_mail_schema(database);
    std::vector<Submission> submissions;
    for (const Row& row : database.query("SELECT id, time, sender, sender_address, subject, body, recipients, attachments "
                                         "FROM mail_submissions ORDER BY id")) {
        Submission submission{row.integer(0), from_unix_micros(row.integer(1)), row.text(2), row.text(3), {},
                              row.text(4), row.text(5), {}};
        // A malformed recipients column makes parse throw, which ends the whole listing.
        for (const auto& recipient : nlohmann::json::parse(row.text(6)))
            submission.recipients.push_back({recipient.at("type").get<uint32_t>(), recipient.at("name").get<std::string>(),
                                             recipient.at("address").get<std::string>(),
                                             recipient.at("delivered").get<bool>()});
        // Attachments were left empty in the constructor above and are filled here from the eighth
        // column.
        submission.attachments = attachments_from_json(nlohmann::json::parse(row.text(7)));
        submissions.push_back(std::move(submission));
    }
    return submissions;
}

}  // namespace simhost::machine
