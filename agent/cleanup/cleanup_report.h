// The "Sorvane Report" to a mailbox's owner: report lines gathered while items are
// moved, and the sender that builds the mail in the agent's Outbox and submits it.
#pragma once

#include "cleanup_stats.h"
#include "mapi_folder.h"
#include "simhost/mapi_addressbook.h"

// Appends a line for cItems items moved from the folder (nothing during the purge).
// A failed read of the folder's name is returned; a line without memory is left out.
HRESULT HrAddReportLine(ULONG cItems, CMapiFolder* lpFolder, CleanupStats* lpStats);
// Mails the owner the report of the current mailbox when items were moved from it,
// through the agent's address book and Outbox. S_OK when nothing was to be sent.
HRESULT HrSendCleanupReport(CMapiEntryId* lpOwnerEntryId, CleanupStats* lpStats);
// Frees the current mailbox's report lines, last first, and empties the list.
void FreeReportLines(CleanupStats* lpStats);

// Sends one message from the agent's Outbox; short-lived, on the sender's stack.
class CReportSender {
public:
    // Neither is owned.
    CReportSender(LPADRBOOK lpAddrBook, LPMAPIFOLDER lpOutbox) : lpAddrBook(lpAddrBook), lpOutbox(lpOutbox) {}
    CReportSender(const CReportSender&) = delete;
    CReportSender& operator=(const CReportSender&) = delete;
    // Releases the message, which leaves nothing behind unless it was saved, and frees
    // the recipient list.
    virtual ~CReportSender();

    // Creates, addresses, saves and submits the message; the first failure is returned
    // and the Outbox is left as it was.
    HRESULT HrSendMessage(LPCSTR lpszSubject, LPCSTR lpszBody, LPCSTR lpszDisplayName, CMapiEntryId* lpEntryId);
    // The one-entry recipient list, To the display name, by the entry ID when given,
    // resolved in the address book.
    HRESULT HrSetRecipient(LPCSTR lpszDisplayName, CMapiEntryId* lpEntryId);

    LPADRBOOK lpAddrBook;
    LPMAPIFOLDER lpOutbox;
    LPMESSAGE lpMessage = nullptr;
    LPADRLIST lpAdrList = nullptr;

private:
    // Deletes the saved message from the Outbox after a failed submission.
    void DiscardSavedMessage();
};
