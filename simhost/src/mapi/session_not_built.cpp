// Session methods that are not built yet: they say so on standard error and give
// MAPI_E_NO_SUPPORT.
#include "mapi/machine_call.h"
#include "mapi/session.h"

namespace simhost::mapi {

// None of these reads its arguments, so null or invalid out-pointers are left untouched and the
// result is whatever not_built gives.
HRESULT Session::OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPPROFSECT*)
{
    return not_built("IMAPISession::OpenProfileSection");
}
HRESULT Session::GetStatusTable(ULONG, LPMAPITABLE*) { return not_built("IMAPISession::GetStatusTable"); }
HRESULT Session::CompareEntryIDs(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG, ULONG*)
{
    return not_built("IMAPISession::CompareEntryIDs");
}
// No connection number is written, so there is never one for Unadvise to take back.
HRESULT Session::Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG*) { return not_built("IMAPISession::Advise"); }
HRESULT Session::Unadvise(ULONG) { return not_built("IMAPISession::Unadvise"); }
HRESULT Session::MessageOptions(ULONG_PTR, ULONG, LPSTR, LPMESSAGE) { return not_built("IMAPISession::MessageOptions"); }
HRESULT Session::QueryDefaultMessageOpt(LPSTR, ULONG, ULONG*, LPSPropValue*)
{
    return not_built("IMAPISession::QueryDefaultMessageOpt");
}
HRESULT Session::EnumAdrTypes(ULONG, ULONG*, LPSTR**) { return not_built("IMAPISession::EnumAdrTypes"); }
// The default store stays the logon mailbox that GetMsgStoresTable lists.
HRESULT Session::SetDefaultStore(ULONG, ULONG, LPENTRYID) { return not_built("IMAPISession::SetDefaultStore"); }
HRESULT Session::AdminServices(ULONG, LPSERVICEADMIN*) { return not_built("IMAPISession::AdminServices"); }
HRESULT Session::ShowForm(ULONG_PTR, LPMDB, LPMAPIFOLDER, LPCIID, ULONG, LPMESSAGE, ULONG, ULONG, ULONG, ULONG, LPSTR)
{
    return not_built("IMAPISession::ShowForm");
}
HRESULT Session::PrepareForm(LPCIID, LPMESSAGE, ULONG*) { return not_built("IMAPISession::PrepareForm"); }

}  // namespace simhost::mapi
