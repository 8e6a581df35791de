#include "mapi/simple_mapi.h"

#include <exception>
#include <string>

#include "common/handle_registry.h"
#include "common/unsupported_call.h"
#include "common/utf16.h"
#include "machine/mail_delivery.h"
#include "machine/recipient_directory.h"
#include "mapi/mail_attachment_file.h"
#include "simhost/faults.h"
#include "simhost/mapi_memory.h"
#include "simhost/simple_mapi.h"

namespace simhost::mapi {
namespace {

struct SimpleSession {
    std::string profile;  // empty for the default profile
};

HandleRegistry<SimpleSession>& sessions()
{
    static HandleRegistry<SimpleSession> registry(0x00D00000);
    return registry;
}

ULONG not_built(const char* call)
{
    report_unsupported(call, "this Simple MAPI call");
    return MAPI_E_NOT_SUPPORTED;
}

// MAPILogon: SUCCESS_SUCCESS and a session for the profile (null: the default one); a
// logon that asks for UI, a new session or a password is served the same way, since no
// dialog is ever shown. MAPI_E_FAILURE when no machine is set; MAPI_E_LOGIN_FAILURE by
// fault injection.
ULONG simple_logon(ULONG_PTR, LPSTR profileName, LPSTR, FLAGS, ULONG, LPLHANDLE session)
{
    if (session == nullptr) return MAPI_E_FAILURE;
    if (auto fault = faults::take("MAPILogon")) return static_cast<ULONG>(fault->result.value_or(MAPI_E_LOGIN_FAILURE));
    try {
        machine::Database::open_machine();
    } catch (const std::exception&) {
        return MAPI_E_FAILURE;
    }
    *session = sessions().insert(SimpleSession{profileName != nullptr ? profileName : ""});
    return SUCCESS_SUCCESS;
}

// MAPILogoff: SUCCESS_SUCCESS; MAPI_E_INVALID_SESSION for a session that is not open.
ULONG simple_logoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG)
{
    return sessions().erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

// Checks and resolves the message's recipients; SUCCESS_SUCCESS with each one's entry.
ULONG resolve_recipients(machine::Database& database, const MapiMessage& message,
                         std::vector<machine::OutgoingRecipient>& recipients)
{
    if (message.nRecipCount == 0 || message.lpRecips == nullptr) return MAPI_E_INVALID_RECIPS;
    const machine::RecipientNames names(database);
    for (ULONG i = 0; i < message.nRecipCount; ++i) {
        const MapiRecipDesc& recipient = message.lpRecips[i];
        if (recipient.ulRecipClass != MAPI_TO && recipient.ulRecipClass != MAPI_CC &&
            recipient.ulRecipClass != MAPI_BCC)
            return MAPI_E_BAD_RECIPTYPE;
        if (recipient.lpszAddress != nullptr || recipient.ulEIDSize != 0) {
            report_unsupported("MAPISendMail", "a recipient given by address or entry identifier");
            return MAPI_E_NOT_SUPPORTED;
        }
        if (recipient.lpszName == nullptr) return MAPI_E_INVALID_RECIPS;
        auto resolved = names.resolve(utf8_from_ansi(recipient.lpszName));
        if (resolved.match == machine::NameMatch::none) return MAPI_E_UNKNOWN_RECIPIENT;
        if (resolved.match == machine::NameMatch::ambiguous) return MAPI_E_AMBIGUOUS_RECIPIENT;
        recipients.push_back({recipient.ulRecipClass, resolved.recipient.display_name, resolved.recipient.dn});
    }
    return SUCCESS_SUCCESS;
}

// Reads the message's attached files (lpszPathName through the drive mapping, shown under
// lpszFileName or the path's last part). MAPI_E_ATTACHMENT_NOT_FOUND for a file that is not
// there, MAPI_E_ATTACHMENT_OPEN_FAILURE for one that cannot be read.
ULONG read_attachments(const MapiMessage& message, std::vector<machine::MailAttachment>& attachments)
{
    if (message.nFileCount != 0 && message.lpFiles == nullptr) return MAPI_E_ATTACHMENT_NOT_FOUND;
    for (ULONG i = 0; i < message.nFileCount; ++i) {
        const MapiFileDesc& file = message.lpFiles[i];
        if (file.lpszPathName == nullptr) return MAPI_E_ATTACHMENT_NOT_FOUND;
        std::optional<std::string> shownName;
        if (file.lpszFileName != nullptr) shownName = file.lpszFileName;
        auto read = read_attachment_file(file.lpszPathName, shownName);
        if (read.outcome == AttachmentRead::not_found) return MAPI_E_ATTACHMENT_NOT_FOUND;
        if (read.outcome == AttachmentRead::open_failure) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        read.attachment.name = utf8_from_ansi(read.attachment.name);
        attachments.push_back(std::move(read.attachment));
    }
    return SUCCESS_SUCCESS;
}

// MAPISendMail: delivers the message to its recipients, each resolved by name without a
// dialog, with its attached files, or delivers nothing. MAPI_E_INVALID_SESSION for a
// session that is not open, MAPI_E_UNKNOWN_RECIPIENT or MAPI_E_AMBIGUOUS_RECIPIENT for a
// name that resolves to no or several recipients, MAPI_E_INVALID_RECIPS without
// recipients, MAPI_E_BAD_RECIPTYPE, MAPI_E_ATTACHMENT_NOT_FOUND or
// MAPI_E_ATTACHMENT_OPEN_FAILURE for a file that is missing or unreadable, MAPI_E_FAILURE
// when the machine cannot take the message. A dialog, an implicit logon (session 0) and
// recipients given by address are not built (MAPI_E_NOT_SUPPORTED, loudly).
ULONG simple_send_mail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG)
{
    if ((flags & MAPI_DIALOG) != 0 || session == 0) {
        report_unsupported("MAPISendMail", "a dialog or an implicit logon");
        return MAPI_E_NOT_SUPPORTED;
    }
    auto open = sessions().find(session);
    if (!open) return MAPI_E_INVALID_SESSION;
    if (message == nullptr) return MAPI_E_INVALID_MESSAGE;
    if (auto fault = faults::take("MAPISendMail")) return static_cast<ULONG>(fault->result.value_or(MAPI_E_FAILURE));
    try {
        auto database = machine::Database::open_machine();
        machine::OutgoingMail mail;
        if (ULONG result = resolve_recipients(database, *message, mail.recipients); result != SUCCESS_SUCCESS)
            return result;
        if (ULONG result = read_attachments(*message, mail.attachments); result != SUCCESS_SUCCESS) return result;
        mail.sender_name = open->profile;
        mail.subject = message->lpszSubject != nullptr ? utf8_from_ansi(message->lpszSubject) : "";
        mail.body = message->lpszNoteText != nullptr ? utf8_from_ansi(message->lpszNoteText) : "";
        machine::submit_mail(database, mail, clock::now());
    } catch (const std::exception&) {
        return MAPI_E_FAILURE;
    }
    return SUCCESS_SUCCESS;
}

ULONG simple_send_documents(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG)
{
    return not_built("MAPISendDocuments");
}
ULONG simple_find_next(LHANDLE, ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPSTR)
{
    return not_built("MAPIFindNext");
}
ULONG simple_read_mail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiMessage*)
{
    return not_built("MAPIReadMail");
}
ULONG simple_save_mail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR)
{
    return not_built("MAPISaveMail");
}
ULONG simple_delete_mail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG)
{
    return not_built("MAPIDeleteMail");
}
ULONG simple_address(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, lpMapiRecipDesc, FLAGS, ULONG, LPULONG,
                     lpMapiRecipDesc*)
{
    return not_built("MAPIAddress");
}
ULONG simple_details(LHANDLE, ULONG_PTR, lpMapiRecipDesc, FLAGS, ULONG)
{
    return not_built("MAPIDetails");
}
ULONG simple_resolve_name(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiRecipDesc*)
{
    return not_built("MAPIResolveName");
}

template <typename Function>
FARPROC entry(Function function)
{
    return reinterpret_cast<FARPROC>(function);
}

}  // namespace

bool is_simple_session_open(ULONG_PTR session)
{
    return sessions().find(session).has_value();
}

std::span<const kernel::BuiltinExport> simple_mapi_exports()
{
    static const kernel::BuiltinExport exports[] = {
        {"MAPILogon", entry<LPMAPILOGON>(&simple_logon)},
        {"MAPILogoff", entry<LPMAPILOGOFF>(&simple_logoff)},
        {"MAPISendMail", entry<LPMAPISENDMAIL>(&simple_send_mail)},
        {"MAPISendDocuments", entry<LPMAPISENDDOCUMENTS>(&simple_send_documents)},
        {"MAPIFindNext", entry<LPMAPIFINDNEXT>(&simple_find_next)},
        {"MAPIReadMail", entry<LPMAPIREADMAIL>(&simple_read_mail)},
        {"MAPISaveMail", entry<LPMAPISAVEMAIL>(&simple_save_mail)},
        {"MAPIDeleteMail", entry<LPMAPIDELETEMAIL>(&simple_delete_mail)},
        {"MAPIFreeBuffer", entry<LPMAPIFREEBUFFER>(&MAPIFreeBuffer)},
        {"MAPIAddress", entry<LPMAPIADDRESS>(&simple_address)},
        {"MAPIDetails", entry<LPMAPIDETAILS>(&simple_details)},
        {"MAPIResolveName", entry<LPMAPIRESOLVENAME>(&simple_resolve_name)},
    };
    return exports;
}

}  // namespace simhost::mapi
