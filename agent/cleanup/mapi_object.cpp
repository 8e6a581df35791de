// Entry-ID ownership and the common open flow of the wrappers.
#include "mapi_object.h"

#include <cstring>

#include "engine_codes.h"

CMapiEntryId::~CMapiEntryId()
{
    if (lpEntryId != nullptr) MAPIFreeBuffer(lpEntryId);
}

HRESULT CMapiEntryId::HrSetEntryId(ULONG cb, LPBYTE lpb)
{
    LPVOID lpv = nullptr;
    HRESULT hr = MAPIAllocateBuffer(cb, &lpv);
    if (FAILED(hr)) return hr;
    if (cb != 0) std::memcpy(lpv, lpb, cb);
    lpEntryId = static_cast<LPENTRYID>(lpv);
    cbEntryId = cb;
    return S_OK;
}

HRESULT CMapiEntryId::HrSetEntryIdFromProp(LPSPropValue lpProp)
{
    if (PROP_TYPE(lpProp->ulPropTag) != PT_BINARY) return S_AGENT_NOT_AVAILABLE;
    return HrSetEntryId(lpProp->Value.bin.cb, lpProp->Value.bin.lpb);
}

ULONG CMapiObject::UlOpenFlags()
{
    return 0;
}

HRESULT CMapiObject::HrOpen(ULONG ulFlags)
{
    HRESULT hr = HrGetEntryId();
    if (FAILED(hr)) return hr;
    // Only a known entry ID is opened; S_AGENT_NOT_AVAILABLE (or any other success
    // without one) must not end in an open of nothing, which a store takes as its root.
    if (hr != S_OK) return MAPI_E_NOT_FOUND;
    return HrOpenObject(ulFlags);
}
