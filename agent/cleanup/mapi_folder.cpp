// Finding, opening and comparing folders of an open store.
#include "mapi_folder.h"

#include "engine_codes.h"

CMapiFolder::~CMapiFolder()
{
    if (lpFolder != nullptr) lpFolder->Release();
    if (lpFolderProps != nullptr) MAPIFreeBuffer(lpFolderProps);
}

HRESULT CMapiFolder::HrSetObject(ULONG ulObjType, LPUNKNOWN lpUnknown)
{
    if (ulObjType != MAPI_FOLDER) {
        // OpenEntry handed its reference over, so an object of the wrong kind is released here;
        // HrOpenObject returns this result and lpFolder stays null.
        UlRelease(lpUnknown);
        return E_NOINTERFACE;
    }
    lpFolder = static_cast<LPMAPIFOLDER>(lpUnknown);
    return S_OK;
}

HRESULT CMapiFolder::HrOpenObject(ULONG ulFlags)
{
    if (lpFolder != nullptr) return S_OK;
    ULONG ulObjType = 0;
    LPUNKNOWN lpUnknown = nullptr;
    HRESULT hr = LpStore()->lpMsgStore->OpenEntry(cbEntryId, lpEntryId, nullptr, ulFlags | UlOpenFlags(), &ulObjType,
                                                  &lpUnknown);
    if (FAILED(hr)) return hr;
    return HrSetObject(ulObjType, lpUnknown);
}

BOOL CMapiFolder::FIsSameFolder(CMapiEntryId* lpOther)
{
    // The return value of CompareEntryIDs is not checked: a failed call leaves ulResult at this
    // starting FALSE, and that is how it counts as different folders.
    ULONG ulResult = FALSE;
    LpStore()->lpMsgStore->CompareEntryIDs(cbEntryId, lpEntryId, lpOther->cbEntryId, lpOther->lpEntryId, 0,
                                           &ulResult);
    return ulResult != FALSE ? TRUE : FALSE;
}

HRESULT CMapiFolder::HrGetEntryIdFromStoreProp(ULONG ulMaskBit, ULONG ulPropTag)
{
    // An entry ID found by an earlier call is reused, so no second GetProps is made.
    if (lpEntryId != nullptr) return S_OK;
    if ((LpStore()->ulValidFolderMask & ulMaskBit) == 0) return S_AGENT_NOT_AVAILABLE;

    SizedSPropTagArray<1> tags{1, {ulPropTag}};
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    HRESULT hr = LpStore()->lpMsgStore->GetProps(tags.get(), 0, &cValues, &lpProps);
    if (FAILED(hr)) return hr;
    if (lpFolderProps != nullptr) MAPIFreeBuffer(lpFolderProps);
    lpFolderProps = lpProps;
    if (cValues == 0) return S_AGENT_NOT_AVAILABLE;
    // The entry ID is copied out of the buffer, which stays until the destructor. A PT_ERROR value
    // for a missing property gives S_AGENT_NOT_AVAILABLE, just as cValues of 0 does.
    return HrSetEntryIdFromProp(&lpFolderProps[0]);
}

HRESULT CIpmSubtreeFolder::HrGetEntryId()
{
    return HrGetEntryIdFromStoreProp(FOLDER_IPM_SUBTREE_VALID, PR_IPM_SUBTREE_ENTRYID);
}

HRESULT COutboxFolder::HrGetEntryId()
{
    return HrGetEntryIdFromStoreProp(FOLDER_IPM_OUTBOX_VALID, PR_IPM_OUTBOX_ENTRYID);
}

HRESULT CSentItemsFolder::HrGetEntryId()
{
    return HrGetEntryIdFromStoreProp(FOLDER_IPM_SENTMAIL_VALID, PR_IPM_SENTMAIL_ENTRYID);
}

HRESULT CDeletedItemsFolder::HrGetEntryId()
{
    return HrGetEntryIdFromStoreProp(FOLDER_IPM_WASTEBASKET_VALID, PR_IPM_WASTEBASKET_ENTRYID);
}

HRESULT CInboxFolder::HrGetEntryId()
{
    if (lpEntryId != nullptr) return S_OK;
    if ((LpStore()->ulValidFolderMask & FOLDER_IPM_INBOX_VALID) == 0) return S_AGENT_NOT_AVAILABLE;
    ULONG cb = 0;
    LPENTRYID lpb = nullptr;
    HRESULT hr = LpStore()->lpMsgStore->GetReceiveFolder(nullptr, 0, &cb, &lpb, nullptr);
    if (SUCCEEDED(hr)) {
        // The buffer from GetReceiveFolder is taken over rather than copied, and the CMapiEntryId
        // destructor frees it with MAPIFreeBuffer.
        lpEntryId = lpb;
        cbEntryId = cb;
    }
    return hr;
}

HRESULT CEntryIdFolder::HrGetEntryId()
{
    // Nothing is looked up: the ID comes only from an earlier HrSetEntryId, and without it HrOpen
    // returns MAPI_E_NOT_FOUND.
    return lpEntryId != nullptr ? S_OK : S_AGENT_NOT_AVAILABLE;
}
