// The mail dialog of a mail-sending control as a modal window: what is sent, and the
// organisation's recipients to choose from, one or more.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace simhost::display {

struct MailRecipientsRequest {
    std::string subject;                   // UTF-8, as all below
    std::vector<std::string> attachments;  // as shown: "name (size bytes)"
    std::vector<std::string> recipients;   // the names to choose from, in the order shown
};

// The names chosen (in the order shown) when the person sends, nullopt for Cancel. Click
// chooses one name, Ctrl+click adds or removes one, Shift+click a run, and the list's keys
// do the same (display/list_keys.h); Send is the default button, so Enter sends. Send
// without a chosen name, or with an empty address book, says why in a box and the dialog
// stays, with the keyboard back in the list. Runs on the thread that owns the toolkit;
// only while drawing().
std::optional<std::vector<std::string>> choose_mail_recipients(const MailRecipientsRequest& request);

}  // namespace simhost::display
