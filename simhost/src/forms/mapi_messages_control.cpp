/*
 * MapiMessagesControl composes one message and sends it through Simple MAPI. The attachment
 * setters act on the attachment that the attachment index selects. Send needs an open session,
 * MsgIndex -1 and the dialog, and it checks each attachment file before showing the subject and
 * attachments. Recipients come from the drawn dialog when the display draws, or otherwise from
 * operator answers that must each resolve in the machine's address book. It builds a MapiMessage
 * pointing into the control's strings and local vectors, calls MAPISendMail and maps the result to
 * a control error number.
 */
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/unsupported_call.h"
#include "common/utf16.h"
#include "display/display.h"
#include "display/mail_recipients_window.h"
#include "forms/program_state.h"
#include "forms/operator_answers.h"
#include "forms/simple_mapi_library.h"
#include "machine/recipient_directory.h"
#include "mapi/mail_attachment_file.h"
#include "mapi/simple_mapi.h"
#include "simhost/mapi_controls.h"

namespace {

using simhost::forms::tell_operator;

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    // Joins with commas: {"a", "b"} gives "a, b", and an empty list gives "".
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Why the dialog would not take the name, or nullopt when it names exactly one
// recipient (then `resolved` holds its display name). Names are resolved as Simple MAPI
// resolves them when the mail is sent.
std::optional<std::string> refusal(const simhost::machine::RecipientNames& names, const std::string& name,
                                   std::string& resolved)
{
    // A name with no ANSI form is refused before lookup, since the message carries ANSI strings.
    if (!simhost::ansi_from_utf8(name)) return "\"" + name + "\" has characters the mail system cannot take";
    auto match = names.resolve(name);
    if (match.match == simhost::machine::NameMatch::none) return "\"" + name + "\" is not in the address book";
    if (match.match == simhost::machine::NameMatch::ambiguous) return "\"" + name + "\" names more than one recipient";
    resolved = match.recipient.display_name;
    return std::nullopt;
}

// The operator's recipients, each one known to the address book: the dialog refuses an
// answer with a name it cannot resolve and waits for the next. nullopt: cancelled.
std::optional<std::vector<std::string>> ask_recipients(std::vector<std::string>& resolvedNames)
{
    auto database = simhost::machine::Database::open_machine();
    // Each answer is a list of names. When no answer is left, the loop ends and nullopt reports a
    // cancel.
    while (auto answer = simhost::forms::take_mail_dialog_answer()) {
        std::vector<std::string> resolved;
        std::optional<std::string> refused;
        // The loop below does not run for an empty answer, so this refusal stands.
        if (answer->empty()) refused = "no recipient is named";
        const simhost::machine::RecipientNames names(database);
        for (const auto& name : *answer) {
            std::string displayName;
            refused = refusal(names, name, displayName);
            // The first refused name refuses the whole answer, and the display names already
            // resolved are dropped.
            if (refused) break;
            resolved.push_back(displayName);
        }
        if (!refused) {
            resolvedNames = std::move(resolved);
            // The typed names are returned, and their display names go out through resolvedNames.
            return answer;
        }
        tell_operator("Mail dialog: " + *refused + "; the mail is not sent yet");
    }
    return std::nullopt;
}

// The recipients the person chose in the drawn dialog from the organisation's address
// book; they go by their display names. nullopt: cancelled.
std::optional<std::vector<std::string>> choose_recipients(const std::string& subject,
                                                          const std::vector<std::string>& shownFiles,
                                                          std::vector<std::string>& resolvedNames)
{
    auto database = simhost::machine::Database::open_machine();
    simhost::display::MailRecipientsRequest request{subject, shownFiles, {}};
    for (const auto& recipient : simhost::machine::all_recipients(database))
        request.recipients.push_back(recipient.display_name);
    auto chosen = simhost::display::choose_mail_recipients(request);
    // In the drawn dialog the chosen display names are also the names that are sent.
    if (chosen) resolvedNames = *chosen;
    return chosen;
}

int control_error(ULONG result)
{
    switch (result) {
    case SUCCESS_SUCCESS: return 0;
    case MAPI_USER_ABORT: return mapErrUserAbort;
    case MAPI_E_INVALID_SESSION: return mapErrInvalidSession;
    case MAPI_E_ATTACHMENT_NOT_FOUND: return mapErrAttachmentNotFound;
    // Any MAPI result not listed here becomes mapErrFailure.
    default: return mapErrFailure;
    }
}

}  // namespace

void MapiMessagesControl::SetAttachmentIndex(LONG index)
{
    // A negative index throws. A large one is taken, and addressed_attachment grows the list to
    // reach it: index 3 on an empty list makes four empty attachments.
    if (index < 0) throw std::out_of_range("no attachment has the index " + std::to_string(index));
    attachmentIndex_ = index;
    // This is called for its effect: the attachment at the new index exists from here on.
    addressed_attachment();
}

void MapiMessagesControl::SetAttachmentPosition(LONG position)
{
    addressed_attachment().position = position;
}

void MapiMessagesControl::SetAttachmentPathName(std::string path)
{
    addressed_attachment().path = std::move(path);
}

MapiMessagesControl::Attachment& MapiMessagesControl::addressed_attachment()
{
    auto index = static_cast<std::size_t>(attachmentIndex_);
    if (attachments_.size() <= index) attachments_.resize(index + 1);
    return attachments_[index];
}

int MapiMessagesControl::Send(BOOL showDialog)
{
    // Session 0, or one no longer open, is refused before the operator is shown anything.
    if (SessionID == 0 || !simhost::mapi::is_simple_session_open(SessionID)) {
        tell_operator("Mail not sent: no signed-on mail session");
        return mapErrInvalidSession;
    }
    // Only the composed message (MsgIndex -1) sent through the dialog is handled; anything else is
    // reported unsupported and fails.
    if (MsgIndex != -1 || !showDialog) {
        simhost::report_unsupported("MapiMessages.Send", MsgIndex != -1 ? "a message other than the one composed (MsgIndex -1)"
                                                                         : "sending without the mail dialog");
        return mapErrFailure;
    }
    std::vector<std::string> shownFiles;
    for (const Attachment& attachment : attachments_) {
        // Each file is read only to check that it is there and to show its name and size; a
        // missing one stops the send before the dialog opens.
        auto file = simhost::mapi::read_attachment_file(attachment.path, std::nullopt);
        if (file.outcome == simhost::mapi::AttachmentRead::not_found) {
            tell_operator("Mail not sent: the attachment " + simhost::utf8_from_ansi(attachment.path) + " is not there");
            return mapErrAttachmentNotFound;
        }
        shownFiles.push_back(simhost::utf8_from_ansi(file.attachment.name) + " (" +
                             std::to_string(file.attachment.size) + " bytes)");
    }
    tell_operator("Mail dialog: subject \"" + simhost::utf8_from_ansi(MsgSubject) + "\", attachments: " +
                  (shownFiles.empty() ? "none" : joined(shownFiles)) + "; name the recipients");

    std::vector<std::string> resolvedNames;
    std::optional<std::vector<std::string>> names;
    try {
        // An exception from either path, such as from opening the machine database, becomes
        // mapErrFailure, and its message is told to the operator.
        names = simhost::display::drawing()
                    ? choose_recipients(simhost::utf8_from_ansi(MsgSubject), shownFiles, resolvedNames)
                    : ask_recipients(resolvedNames);
    } catch (const std::exception& error) {
        tell_operator(std::string("Mail not sent: ") + error.what());
        return mapErrFailure;
    }
    // This runs before the cancel check, so it applies whether or not recipients were chosen.
    simhost::forms::end_if_ended_during_dialog();
    if (!names) {
        tell_operator("Mail dialog: cancelled");
        return mapErrUserAbort;
    }

    // The recipients go by the names the operator typed; each resolves as it did above.
    std::vector<std::string> ansiNames;
    for (const auto& name : *names) ansiNames.push_back(*simhost::ansi_from_utf8(name));
    std::vector<MapiRecipDesc> recipients;
    // Each recipient points into ansiNames, which is not changed after these pointers are taken
    // and lives until the send returns.
    for (auto& name : ansiNames) recipients.push_back({0, MAPI_TO, name.data(), nullptr, 0, nullptr});
    std::vector<MapiFileDesc> files;
    for (Attachment& attachment : attachments_)
        files.push_back({0, 0, static_cast<ULONG>(attachment.position), attachment.path.data(), nullptr, nullptr});
    // Zero-initialised, so every field not set below stays empty.
    MapiMessage message{};
    message.lpszSubject = MsgSubject.data();
    message.lpszNoteText = MsgNoteText.data();
    message.nRecipCount = static_cast<ULONG>(recipients.size());
    message.lpRecips = recipients.data();
    message.nFileCount = static_cast<ULONG>(files.size());
    message.lpFiles = files.data();

    simhost::forms::SimpleMapiLibrary library;
    auto sendMail = library.entry<LPMAPISENDMAIL>("MAPISendMail");
    // A library without MAPISendMail counts as MAPI_E_FAILURE, which control_error turns into
    // mapErrFailure.
    ULONG result = sendMail != nullptr ? sendMail(SessionID, 0, &message, 0, 0) : MAPI_E_FAILURE;
    if (result != SUCCESS_SUCCESS) {
        tell_operator("Mail not sent (mail system error " + std::to_string(result) + ")");
        return control_error(result);
    }
    // The operator sees the resolved display names, not the names as typed.
    tell_operator("Mail sent to " + joined(resolvedNames) + ": \"" + simhost::utf8_from_ansi(MsgSubject) + "\"" +
                  (shownFiles.empty() ? "" : " with " + joined(shownFiles)));
    return 0;
}

std::string MapiMessagesControl::Render() const
{
    return "";
}
