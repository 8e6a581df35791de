/*
 * MapiSessionControl signs on to Simple MAPI once and keeps the session handle. It loads MAPILogon
 * from the library, asks for a forced download when DownloadMail is set, tells the operator of any
 * failure and maps it to a control error number.
 */
#include <string>

#include "forms/operator_answers.h"
#include "forms/simple_mapi_library.h"
#include "simhost/mapi_controls.h"

// A session that is open stays in use: the mail client keeps one per control.
int MapiSessionControl::SignOn()
{
    // With a session already held, SignOn returns 0 without a new logon.
    if (session_ != 0) return 0;
    simhost::forms::SimpleMapiLibrary library;
    auto logon = library.entry<LPMAPILOGON>("MAPILogon");
    if (logon == nullptr) {
        simhost::forms::tell_operator("Mail sign-on failed: the mail system's library MAPI32.DLL is not there");
        return mapErrLoginFail;
    }
    LHANDLE session = 0;
    ULONG result = logon(0, nullptr, nullptr, DownloadMail ? MAPI_FORCE_DOWNLOAD : 0, 0, &session);
    if (result == SUCCESS_SUCCESS) {
        session_ = session;
        return 0;
    }
    simhost::forms::tell_operator("Mail sign-on failed (mail system error " + std::to_string(result) + ")");
    if (result == MAPI_E_LOGIN_FAILURE) return mapErrLoginFail;
    if (result == MAPI_USER_ABORT) return mapErrUserAbort;
    return mapErrFailure;
}

std::string MapiSessionControl::Render() const
{
    return "";
}
