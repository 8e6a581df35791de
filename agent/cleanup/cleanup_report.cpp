// Report lines, the sending of the report, and the sender that builds the message.
#include "cleanup_report.h"

#include <cstdlib>

#include "agent_session.h"
#include "mapi_list_utils.h"
#include "report_body.h"

HRESULT HrAddReportLine(ULONG cItems, CMapiFolder* lpFolder, CleanupStats* lpStats)
{
    // Deletions are reported as one count, not folder by folder.
    if (lpStats->ulMode == ulModeDelete) return S_OK;

    SizedSPropTagArray<1> tags{1, {PR_DISPLAY_NAME}};
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    HRESULT hr = lpFolder->lpFolder->GetProps(tags.get(), 0, &cValues, &lpProps);
    if (FAILED(hr)) return hr;

    auto pLine = static_cast<ReportLine*>(calloc(1, sizeof(ReportLine)));
    if (pLine != nullptr) {
        pLine->cItems = cItems;
        // A folder without a name gets a line without one; an error value is no name.
        if (cValues > 0 && PROP_TYPE(lpProps[0].ulPropTag) == PT_STRING8 && lpProps[0].Value.lpszA != nullptr)
            lstrcpynA(pLine->szFolder, lpProps[0].Value.lpszA, sizeof(pLine->szFolder));
        pLine->pPrev = lpStats->pReportTail;
        if (lpStats->pReportTail != nullptr) lpStats->pReportTail->pNext = pLine;
        lpStats->pReportTail = pLine;
        if (lpStats->pReportHead == nullptr) lpStats->pReportHead = pLine;
        lpStats->cReportLines++;
    }
    MAPIFreeBuffer(lpProps);
    return hr;
}

HRESULT HrSendCleanupReport(CMapiEntryId* lpOwnerEntryId, CleanupStats* lpStats)
{
    // Only moves are reported; a mailbox with deletions alone gets no mail.
    if (lpStats->cItemsMailbox == 0 || lpStats->pReportHead == nullptr) return S_OK;

    LPSTR pszBody = nullptr;
    if (FAILED(HrComposeReportBody(lpStats, &pszBody))) return S_OK;

    HRESULT hr;
    {
        CReportSender sender(g_lpAgentAddrBook, g_lpAgentOutbox->lpFolder);
        hr = sender.HrSendMessage("Sorvane Report", pszBody, lpStats->szDisplayName, lpOwnerEntryId);
    }
    free(pszBody);
    return hr;
}

void FreeReportLines(CleanupStats* lpStats)
{
    ReportLine* pLine = lpStats->pReportTail;
    while (pLine != nullptr) {
        ReportLine* pPrev = pLine->pPrev;
        free(pLine);
        pLine = pPrev;
    }
    lpStats->pReportHead = nullptr;
    lpStats->pReportTail = nullptr;
    lpStats->cReportLines = 0;
}

CReportSender::~CReportSender()
{
    if (lpMessage != nullptr) lpMessage->Release();
    if (lpAdrList != nullptr) {
        FreePadrlist(lpAdrList);
        lpAdrList = nullptr;
    }
}

HRESULT CReportSender::HrSendMessage(LPCSTR lpszSubject, LPCSTR lpszBody, LPCSTR lpszDisplayName,
                                     CMapiEntryId* lpEntryId)
{
    HRESULT hr = lpOutbox->CreateMessage(nullptr, MAPI_DEFERRED_ERRORS, &lpMessage);
    if (FAILED(hr)) return hr;

    SPropValue rgProps[4] = {};
    rgProps[0].ulPropTag = PR_MESSAGE_CLASS;
    rgProps[0].Value.lpszA = const_cast<LPSTR>("IPM.Note");
    rgProps[1].ulPropTag = PR_SUBJECT;
    rgProps[1].Value.lpszA = const_cast<LPSTR>(lpszSubject);
    rgProps[2].ulPropTag = PR_BODY;
    rgProps[2].Value.lpszA = const_cast<LPSTR>(lpszBody);
    rgProps[3].ulPropTag = PR_DELETE_AFTER_SUBMIT;
    rgProps[3].Value.b = TRUE;
    hr = lpMessage->SetProps(4, rgProps, nullptr);
    if (FAILED(hr)) return hr;

    hr = HrSetRecipient(lpszDisplayName, lpEntryId);
    if (FAILED(hr)) return hr;
    hr = lpMessage->ModifyRecipients(MODRECIP_ADD, lpAdrList);
    if (FAILED(hr)) return hr;
    lpMessage->SetReadFlag(CLEAR_READ_FLAG);
    hr = lpMessage->SaveChanges(KEEP_OPEN_READWRITE);
    if (FAILED(hr)) return hr;
    hr = lpMessage->SubmitMessage(FORCE_SUBMIT);
    // A saved message that was not sent would stay in the agent's Outbox for good.
    if (FAILED(hr)) DiscardSavedMessage();
    return hr;
}

HRESULT CReportSender::HrSetRecipient(LPCSTR lpszDisplayName, CMapiEntryId* lpEntryId)
{
    SPropValue rgProps[3] = {};
    rgProps[0].ulPropTag = PR_RECIPIENT_TYPE;
    rgProps[0].Value.l = MAPI_TO;
    rgProps[1].ulPropTag = PR_DISPLAY_NAME;
    rgProps[1].Value.lpszA = const_cast<LPSTR>(lpszDisplayName);
    ULONG cValues = 2;
    if (lpEntryId != nullptr) {
        rgProps[2].ulPropTag = PR_ENTRYID;
        rgProps[2].Value.bin = {lpEntryId->cbEntryId, reinterpret_cast<LPBYTE>(lpEntryId->lpEntryId)};
        cValues = 3;
    }
    if (lpAdrList != nullptr) {
        FreePadrlist(lpAdrList);
        lpAdrList = nullptr;
    }
    HRESULT hr = HrMakeOneEntryAdrList(cValues, rgProps, &lpAdrList);
    if (FAILED(hr)) return hr;
    // An entry that carries its entry ID stays as it is: the owner is reached by it even
    // when the display name has changed since the run read it.
    return lpAddrBook->ResolveName(0, 0, nullptr, lpAdrList);
}

void CReportSender::DiscardSavedMessage()
{
    SizedSPropTagArray<1> tags{1, {PR_ENTRYID}};
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    if (FAILED(lpMessage->GetProps(tags.get(), 0, &cValues, &lpProps))) return;
    if (cValues > 0 && PROP_TYPE(lpProps[0].ulPropTag) == PT_BINARY) {
        ENTRYLIST entries{1, &lpProps[0].Value.bin};
        lpOutbox->DeleteMessages(&entries, 0, nullptr, 0);
    }
    MAPIFreeBuffer(lpProps);
}
