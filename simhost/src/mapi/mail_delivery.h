// How Simple MAPI reaches the mail organisation: resolving a recipient by name without a
// dialog, and handing over a submitted message, which is kept for `simhost mail list`.
// The recipients here are the machine's mail recipients; a fuller organisation store can
// take this interface over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"
#include "simhost/clock.h"

namespace simhost::mapi {

struct MailRecipient {
    std::string display_name;
    std::string alias;
};

// Adds a recipient (names are unique without regard to case); DatabaseError when taken.
void add_mail_recipient(machine::Database& database, const MailRecipient& recipient);

enum class NameMatch { unique, none, ambiguous };
struct ResolvedName {
    NameMatch match = NameMatch::none;
    MailRecipient recipient;  // for a unique match
};
// A name resolves as the address book does without a dialog: the recipients whose display
// name or alias equals it without regard to case; when none does, those whose display
// name or alias begins with it. One such recipient is a match, several are ambiguous.
ResolvedName resolve_recipient_name(machine::Database& database, std::string_view name);

struct SubmittedMail {
    int64_t id = 0;
    std::string sender;  // the session's profile, empty for the default one
    std::vector<std::string> recipients;  // display names, in the message's order
    std::string subject;
    std::string body;
    clock::TimePoint time{};
};
void submit_mail(machine::Database& database, const SubmittedMail& mail);
// Every submitted message, oldest first.
std::vector<SubmittedMail> list_submitted_mail(machine::Database& database);

}  // namespace simhost::mapi
