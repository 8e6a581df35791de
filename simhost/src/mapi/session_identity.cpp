// The session's identity and opening directory entries by entry ID.
#include <cstring>

#include "machine/directory.h"
#include "mapi/directory_entry_id.h"
#include "mapi/directory_object.h"
#include "mapi/machine_call.h"
#include "mapi/session.h"
#include "simhost/mapi_memory.h"

namespace simhost::mapi {

// Never has error details to give: whatever the HRESULT and flags, it sets the out pointer to null
// and succeeds.
HRESULT Session::GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError)
{
    if (lppMAPIError == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppMAPIError = nullptr;
    return S_OK;
}

// Clears both outputs before anything can fail and sets them only after the buffer is allocated,
// so on failure the caller sees 0 and null. The entry ID is built from the identity's directory
// object and belongs to the caller, to free with MAPIFreeBuffer.
HRESULT Session::QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID)
{
    if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpcbEntryID = 0;
    *lppEntryID = nullptr;
    if (auto failure = injected_failure("IMAPISession::QueryIdentity")) return *failure;
    return machine_call("IMAPISession::QueryIdentity", [&]() -> HRESULT {
        auto database = machine::Database::open_machine();
        auto object = machine::directory_object(database, profile_.identity_object_id);
        if (!object) return MAPI_E_NOT_FOUND;
        auto entryId = directory_entry_id(object->dn, display_type_of(object->object_class));
        LPVOID block = nullptr;
        if (SCODE sc = MAPIAllocateBuffer(static_cast<ULONG>(entryId.size()), &block); FAILED(sc)) return sc;
        std::memcpy(block, entryId.data(), entryId.size());
        *lpcbEntryID = static_cast<ULONG>(entryId.size());
        *lppEntryID = static_cast<LPENTRYID>(block);
        return S_OK;
    });
}

// Accepts only entry IDs that decode to a directory DN; others are not built, and that is decided
// before the interface is checked. The object is looked up afresh by DN in the machine database on
// each call.
HRESULT Session::OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                           ULONG* lpulObjType, LPUNKNOWN* lppUnk)
{
    if (lpulObjType == nullptr || lppUnk == nullptr || (cbEntryID != 0 && lpEntryID == nullptr))
        return MAPI_E_INVALID_PARAMETER;
    *lpulObjType = 0;
    *lppUnk = nullptr;
    if (auto failure = injected_failure("IMAPISession::OpenEntry")) return *failure;
    // Zero bytes with a null pointer pass the check above and reach this decode.
    auto dn = directory_dn_of({reinterpret_cast<const BYTE*>(lpEntryID), cbEntryID});
    if (!dn) return not_built("IMAPISession::OpenEntry of an entry ID other than a directory object's");
    if (lpInterface != nullptr && *lpInterface != IID_IMAPIProp && *lpInterface != IID_IMailUser &&
        *lpInterface != IID_IUnknown)
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    return machine_call("IMAPISession::OpenEntry", [&]() -> HRESULT {
        auto database = machine::Database::open_machine();
        auto object = machine::find_directory_object(database, *dn);
        if (!object) return MAPI_E_NOT_FOUND;
        *lpulObjType = object_type_of(object->object_class);
        *lppUnk = new_directory_object(object->id);
        return S_OK;
    });
}

}  // namespace simhost::mapi
