/*
 * Sends an event's alerts: one net send command per listed target, and one Simple MAPI mail to all
 * listed recipients. MailNotify binds MAPI32.DLL through LoadMAPI and logs on only when it has
 * recipients and no session yet. The library handle, the resolved entry points and the session
 * stay in this file's globals for later mails. Both senders walk the entry's lists with
 * PszNextListItem over a stack copy and report failures through the PrintError helpers instead of
 * returning them.
 */
#include "alerts.h"

#include <cstdio>
#include <cstring>

#include "list_split.h"
#include "print_error.h"
#include "simhost/library.h"
#include "simhost/process.h"
#include "simhost/simple_mapi.h"
#include "simhost/user.h"

namespace {

// snprintf cuts longer commands, subjects and notes to these sizes, less one for the terminator.
constexpr DWORD cchCommand = 1024;
constexpr DWORD cchSubject = 256;
constexpr DWORD cchNote = 1024;
constexpr DWORD cMaxRecipients = 64;

struct SimpleMapiEntryPoints {
    LPMAPILOGON pfnMAPILogon;
    LPMAPILOGOFF pfnMAPILogoff;
    LPMAPISENDMAIL pfnMAPISendMail;
    LPMAPISENDDOCUMENTS pfnMAPISendDocuments;
    LPMAPIFINDNEXT pfnMAPIFindNext;
    LPMAPIREADMAIL pfnMAPIReadMail;
    LPMAPISAVEMAIL pfnMAPISaveMail;
    LPMAPIDELETEMAIL pfnMAPIDeleteMail;
    LPMAPIFREEBUFFER pfnMAPIFreeBuffer;
    LPMAPIADDRESS pfnMAPIAddress;
    LPMAPIDETAILS pfnMAPIDetails;
    LPMAPIRESOLVENAME pfnMAPIResolveName;
};

HMODULE hMapiLib = nullptr;
SimpleMapiEntryPoints simpleMapi{};
// Zero means no session; MailNotify logs on only then, and nothing here logs off.
LHANDLE lhSession = 0;

// Looks the export up by name in the loaded library and stores it cast to the field's pointer
// type; FALSE when the export is absent.
template <typename Entry>
BOOL FResolve(const char* pszName, Entry* ppfn)
{
    *ppfn = reinterpret_cast<Entry>(GetProcAddress(hMapiLib, pszName));
    return *ppfn != nullptr;
}

// Compares without case; any other action, empty included, adds no service line.
const char* PszServiceText(const ConfigEntry* pEntry)
{
    if (lstrcmpiA(pEntry->szAction, "stop") == 0) return "Service(s) will be stopped.";
    if (lstrcmpiA(pEntry->szAction, "restart") == 0) return "Service(s) will be restarted.";
    return "";
}

// The target becomes one word of the command line, so nothing in it may split or quote it.
BOOL FSafeNetSendTarget(const char* pszTarget)
{
    return std::strpbrk(pszTarget, " \t\r\n\"") == nullptr;
}

}  // namespace

void NetSendNotify(const ConfigEntry* pEntry, const char* pszDescription, const char* pszServer)
{
    char szTargets[cchConfigText];
    // lstrcpynA cuts to the buffer and always terminates the copy that the loop walks.
    lstrcpynA(szTargets, pEntry->szNetSendTo, sizeof(szTargets));
    const char* pszServiceText = PszServiceText(pEntry);
    char* pszRest = szTargets;
    while (char* pszTarget = PszNextListItem(&pszRest)) {
        if (!FSafeNetSendTarget(pszTarget)) {
            char szContext[cchConfigText + 64];
            std::snprintf(szContext, sizeof(szContext), "sending a pop-up to '%s', a target with a blank or quote",
                          pszTarget);
            // Gives PrintError an invalid-parameter code for the refused target; the loop goes on
            // to the next one.
            SetLastError(ERROR_INVALID_PARAMETER);
            PrintError(szContext);
            continue;
        }
        char szCommand[cchCommand];
        std::snprintf(szCommand, sizeof(szCommand),
                      "net send %s Orskel: Event %lu for source %s on server %s encountered: %s\n%s User text "
                      "follows: %s.",
                      pszTarget, static_cast<unsigned long>(pEntry->dwEventID), pEntry->szSource, pszServer,
                      pszDescription, pszServiceText, pEntry->szUserText);
        // WinExec's result is not checked, so a failed send shows no error.
        WinExec(szCommand, SW_SHOWDEFAULT);
    }
}

DWORD LoadMAPI()
{
    hMapiLib = LoadLibraryA("MAPI32.DLL");
    // A null handle is below 32, so a failed load returns 2.
    if (reinterpret_cast<uintptr_t>(hMapiLib) < 32) return 2;
    // The first missing export stops the chain and returns 4, leaving the library loaded.
    if (!FResolve("MAPILogon", &simpleMapi.pfnMAPILogon) || !FResolve("MAPILogoff", &simpleMapi.pfnMAPILogoff) ||
        !FResolve("MAPISendMail", &simpleMapi.pfnMAPISendMail) ||
        !FResolve("MAPISendDocuments", &simpleMapi.pfnMAPISendDocuments) ||
        !FResolve("MAPIFindNext", &simpleMapi.pfnMAPIFindNext) ||
        !FResolve("MAPIReadMail", &simpleMapi.pfnMAPIReadMail) ||
        !FResolve("MAPISaveMail", &simpleMapi.pfnMAPISaveMail) ||
        !FResolve("MAPIDeleteMail", &simpleMapi.pfnMAPIDeleteMail) ||
        !FResolve("MAPIFreeBuffer", &simpleMapi.pfnMAPIFreeBuffer) ||
        !FResolve("MAPIAddress", &simpleMapi.pfnMAPIAddress) || !FResolve("MAPIDetails", &simpleMapi.pfnMAPIDetails) ||
        !FResolve("MAPIResolveName", &simpleMapi.pfnMAPIResolveName))
        return 4;
    return 0;
}

void MailNotify(const ConfigEntry* pEntry, const char* pszDescription, const char* pszServer)
{
    // The recipients point into this copy, which lives on the stack and so goes on every path.
    char szNames[cchConfigText];
    lstrcpynA(szNames, pEntry->szMailTo, sizeof(szNames));
    // Zero-filled so every field not set below stays zero or null.
    MapiRecipDesc rgRecips[cMaxRecipients] = {};
    ULONG cRecips = 0;
    char* pszRest = szNames;
    // Names past the 64th are dropped.
    while (cRecips < cMaxRecipients) {
        char* pszName = PszNextListItem(&pszRest);
        if (pszName == nullptr) break;
        rgRecips[cRecips].ulRecipClass = MAPI_TO;
        rgRecips[cRecips].lpszName = pszName;
        ++cRecips;
    }
    // With no recipients, MAPI is neither loaded nor logged on.
    if (cRecips == 0) return;
    const char* pszServiceText = PszServiceText(pEntry);

    if (lhSession == 0) {
        if (LoadMAPI() != 0) {
            PrintError("starting MAPI session");
            return;
        }
        ULONG ulResult = simpleMapi.pfnMAPILogon(0, nullptr, nullptr, 0, 0, &lhSession);
        if (ulResult != SUCCESS_SUCCESS) {
            // Kept at zero so the next mail loads MAPI and tries to log on again.
            lhSession = 0;
            PrintMapiError("starting MAPI session", ulResult);
            return;
        }
    }

    char szSubject[cchSubject];
    std::snprintf(szSubject, sizeof(szSubject), "Orskel: Event %lu for source %s on server %s encountered",
                  static_cast<unsigned long>(pEntry->dwEventID), pEntry->szSource, pszServer);
    char szNote[cchNote];
    std::snprintf(szNote, sizeof(szNote), "%s\n%s User text follows: %s.", pszDescription, pszServiceText,
                  pEntry->szUserText);
    MapiMessage message{};
    message.lpszSubject = szSubject;
    message.lpszNoteText = szNote;
    message.nRecipCount = cRecips;
    message.lpRecips = rgRecips;
    // Flags of 0 leave out MAPI_DIALOG, so the mail goes without a dialog.
    ULONG ulResult = simpleMapi.pfnMAPISendMail(lhSession, 0, &message, 0, 0);
    if (ulResult != SUCCESS_SUCCESS) PrintMapiError("sending MAPI mail message", ulResult);
}
