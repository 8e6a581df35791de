// Mail sent on the machine: each recipient is found in the directory, a mail user with a
// mailbox receives a copy in its Inbox, and the submission is recorded for
// `simhost mail list`. Extended MAPI's SubmitMessage and Simple MAPI's sending both end here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "machine/database.h"
#include "machine/profile_store.h"
#include "simhost/clock.h"

namespace simhost::machine {

struct OutgoingRecipient {
    uint32_t type = 1;  // MAPI_TO (1), MAPI_CC (2), MAPI_BCC (3)
    std::string display_name;
    // The directory entry the recipient names (its DN), when the sender knows it; else
    // the recipient is found by display name, or by DN when the name is one.
    std::optional<std::string> dn;
};

// A file sent with a mail, as the submission keeps it.
struct MailAttachment {
    std::string name;  // the file's name as the recipient sees it
    int64_t size = 0;  // bytes
    // The file's text (converted from the ANSI code page), or nullopt for a file that is
    // not text; kept so that a person can read what was sent.
    std::optional<std::string> text;
};

struct OutgoingMail {
    std::string sender_name;
    std::string sender_address;
    std::vector<OutgoingRecipient> recipients;
    std::string message_class = "IPM.Note";
    std::string subject;
    std::string body;
    std::vector<MailAttachment> attachments;
    // Further properties the delivered copies keep (neither subject, body, class nor sender).
    std::vector<StoredProperty> properties;
    std::optional<int64_t> size;  // the message's size; else the bytes of its texts
};

struct RecipientOutcome {
    uint32_t type = 1;
    std::string display_name;
    std::string address;  // the recipient's DN; empty when it was not found
    bool delivered = false;
};

struct Submission {
    int64_t id = 0;
    clock::TimePoint time;
    std::string sender_name;
    std::string sender_address;
    std::vector<RecipientOutcome> recipients;
    std::string subject;
    std::string body;
    std::vector<MailAttachment> attachments;
};

// The attachments as the submission record keeps them and `simhost mail list --json`
// shows them: name, size and text (null when the file is not text).
nlohmann::json attachments_json(const std::vector<MailAttachment>& attachments);

// Delivers the mail at `now` and records it, in one transaction. A recipient is delivered
// when it is a mail user with a mailbox that has an Inbox; a distribution list, a remote
// user or a name the directory does not know (or knows more than once) is recorded as not
// delivered.
Submission submit_mail(Database& database, const OutgoingMail& mail, clock::TimePoint now);
// Every submission, in order.
std::vector<Submission> list_submissions(Database& database);

}  // namespace simhost::machine
