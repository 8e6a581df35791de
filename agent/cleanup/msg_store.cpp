// Opening stores through the agent's session: the default-store query, the mailbox
// entry ID by distinguished names, the valid-folder mask, and the log-off at the end.
#include "msg_store.h"

#include "engine_codes.h"
#include "simhost/exchange_admin.h"

CMsgStore::~CMsgStore()
{
    if (lpValidFolderMaskProp != nullptr) MAPIFreeBuffer(lpValidFolderMaskProp);
    if (lpStoresRows != nullptr) FreeProws(lpStoresRows);
    if (lpStoresTable != nullptr) lpStoresTable->Release();
    if (lpMsgStore != nullptr) {
        ULONG ulLogoffFlags = LOGOFF_NO_WAIT;
        // LOGOFF_NO_WAIT lets the logoff return without waiting for queued outgoing mail. The
        // logoff comes before Release, while the store reference is still held.
        lpMsgStore->StoreLogoff(&ulLogoffFlags);
        lpMsgStore->Release();
    }
}

HRESULT CMsgStore::HrSetObject(ULONG ulObjType, LPUNKNOWN lpUnknown)
{
    // Nothing is kept here because HrOpenObject has OpenMsgStore write lpMsgStore directly.
    return S_OK;
}

HRESULT CMsgStore::HrOpenObject(ULONG ulFlags)
{
    if (lpMsgStore != nullptr) return S_OK;
    // The leading 0 means no parent window for any UI. The null interface asks for the store's
    // default IMsgStore interface.
    return LpSession()->OpenMsgStore(0, cbEntryId, lpEntryId, nullptr, ulFlags | UlOpenFlags(), &lpMsgStore);
}

HRESULT CMsgStore::HrOpenStore(ULONG ulFlags)
{
    HRESULT hr = HrOpen(ulFlags);
    if (FAILED(hr)) return hr;
    // The mask is read only after the open succeeds. The folder getters test it, so a store opened
    // without this step has a mask of 0 and reports every special folder as not available.
    return HrGetValidFolderMask();
}

HRESULT CMsgStore::HrGetValidFolderMask()
{
    SizedSPropTagArray<1> tags{1, {PR_VALID_FOLDER_MASK}};
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    HRESULT hr = lpMsgStore->GetProps(tags.get(), 0, &cValues, &lpProps);
    if (FAILED(hr)) return hr;
    // Freeing before the replace means that calling this again does not leak the earlier property
    // buffer.
    if (lpValidFolderMaskProp != nullptr) MAPIFreeBuffer(lpValidFolderMaskProp);
    lpValidFolderMaskProp = lpProps;
    // A PT_ERROR value carries an error code where the mask would be: no folder is valid.
    ulValidFolderMask = cValues > 0 && PROP_TYPE(lpProps[0].ulPropTag) == PT_LONG ? lpProps[0].Value.ul : 0;
    return S_OK;
}

HRESULT CDefaultStore::HrGetEntryId()
{
    if (lpEntryId != nullptr) return S_OK;
    // A query that found no default store before is made afresh, never stacked on the old.
    if (lpStoresRows != nullptr) {
        FreeProws(lpStoresRows);
        lpStoresRows = nullptr;
    }
    if (lpStoresTable != nullptr) {
        lpStoresTable->Release();
        lpStoresTable = nullptr;
    }

    HRESULT hr = LpSession()->GetMsgStoresTable(0, &lpStoresTable);
    if (FAILED(hr)) return hr;

    SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
    SPropValue defaultStore{};
    defaultStore.ulPropTag = PR_DEFAULT_STORE;
    defaultStore.Value.b = TRUE;
    SRestriction restriction{};
    restriction.rt = RES_PROPERTY;
    restriction.res.resProperty = {RELOP_EQ, PR_DEFAULT_STORE, &defaultStore};
    // The restriction keeps only rows whose PR_DEFAULT_STORE equals TRUE, with PR_ENTRYID as the
    // only column. Only the first row is used, so a profile with one default store among three
    // gives exactly that one row.
    hr = HrQueryAllRows(lpStoresTable, columns.get(), &restriction, nullptr, 0, &lpStoresRows);
    if (FAILED(hr)) return hr;

    if (lpStoresRows->cRows == 0 || lpStoresRows->aRow[0].cValues == 0) return S_AGENT_NOT_AVAILABLE;
    // A PR_ENTRYID that came back as PT_ERROR gives S_AGENT_NOT_AVAILABLE. The table and the rows
    // stay until the next query or the destructor.
    return HrSetEntryIdFromProp(&lpStoresRows->aRow[0].lpProps[0]);
}

CMailboxStore::CMailboxStore(LPMAPISESSION lpSession, CDefaultStore* lpAgentStore, LPCSTR lpszStoreDN,
                             LPCSTR lpszMailboxDN)
    : CMsgStore(lpSession), lpAgentStore(lpAgentStore)
{
    // lstrcpynA copies at most 1024 characters and always writes the terminator. A null DN becomes
    // an empty string.
    lstrcpynA(szStoreDN, lpszStoreDN != nullptr ? lpszStoreDN : "", sizeof(szStoreDN));
    lstrcpynA(szMailboxDN, lpszMailboxDN != nullptr ? lpszMailboxDN : "", sizeof(szMailboxDN));
}

HRESULT CMailboxStore::HrGetEntryId()
{
    if (lpEntryId != nullptr) return S_OK;

    LPEXCHANGEMANAGESTORE lpManageStore = nullptr;
    // The agent store must already be open, because its lpMsgStore is used without a check.
    HRESULT hr = lpAgentStore->lpMsgStore->QueryInterface(IID_IExchangeManageStore,
                                                          reinterpret_cast<LPVOID*>(&lpManageStore));
    if (FAILED(hr)) return hr;

    ULONG cb = 0;
    LPENTRYID lpb = nullptr;
    hr = lpManageStore->CreateStoreEntryID(szStoreDN, szMailboxDN,
                                           OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_TAKE_OWNERSHIP, &cb, &lpb);
    if (SUCCEEDED(hr)) {
        // The CreateStoreEntryID buffer is taken over directly, and the CMapiEntryId destructor
        // frees it.
        lpEntryId = lpb;
        cbEntryId = cb;
    }
    // The interface is released on both the success and the failure path, so only the entry ID
    // outlives this call.
    lpManageStore->Release();
    return hr;
}

ULONG CMailboxStore::UlOpenFlags()
{
    // MDB_TEMPORARY keeps the mailbox out of the profile's stores table. MDB_NO_MAIL keeps it out
    // of mail sending and receipt. MDB_NO_DIALOG keeps the open from showing any UI.
    return MDB_NO_DIALOG | MDB_TEMPORARY | MDB_NO_MAIL;
}
