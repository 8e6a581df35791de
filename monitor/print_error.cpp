/*
 * Writes one-line failure reports to standard error: PrintError gives the system text for the
 * thread's last error, and PrintMapiError gives a fixed sentence for a Simple MAPI result.
 */
#include "print_error.h"

#include <cstdio>

#include "simhost/format_message.h"
#include "simhost/simple_mapi.h"

namespace {

// Unlisted results get the general sentence.
const char* PszMapiResultText(ULONG ulResult)
{
    switch (ulResult) {
    case MAPI_USER_ABORT: return "The operation was cancelled.";
    case MAPI_E_FAILURE: return "Simple MAPI failed.";
    case MAPI_E_LOGIN_FAILURE: return "The logon to the mail system failed.";
    case MAPI_E_INSUFFICIENT_MEMORY: return "There is not enough memory.";
    case MAPI_E_TOO_MANY_SESSIONS: return "Too many sessions are open.";
    case MAPI_E_TOO_MANY_RECIPIENTS: return "There are too many recipients.";
    case MAPI_E_UNKNOWN_RECIPIENT: return "A recipient is not known.";
    case MAPI_E_AMBIGUOUS_RECIPIENT: return "A recipient name matches more than one recipient.";
    case MAPI_E_INVALID_SESSION: return "The session is not valid.";
    case MAPI_E_INVALID_MESSAGE: return "The message is not valid.";
    case MAPI_E_INVALID_RECIPS: return "A recipient is not valid.";
    default: return "Simple MAPI reported an error.";
    }
}

}  // namespace

void PrintError(const char* pszContext)
{
    char szMessage[256];
    // Read before FormatMessageA, whose failure would change it.
    DWORD dwError = GetLastError();
    // A zero return means no text exists or none fitted; the fallback then ends with CR LF, like a
    // system text.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError, 0, szMessage, sizeof(szMessage), nullptr) == 0)
        std::snprintf(szMessage, sizeof(szMessage), "System error %lu.\r\n", static_cast<unsigned long>(dwError));
    // No line end is added here, since both branches already end szMessage with one.
    std::fprintf(stderr, "Error %s. %s", pszContext, szMessage);
}

void PrintMapiError(const char* pszContext, ULONG ulResult)
{
    std::fprintf(stderr, "Error %s. MAPI error %lu: %s\r\n", pszContext, static_cast<unsigned long>(ulResult),
                 PszMapiResultText(ulResult));
}
