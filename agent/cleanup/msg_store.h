// The message-store wrappers: the agent's own default store, opened once at logon, and
// a user's mailbox opened with administrative privilege through the agent's store.
#pragma once

#include "mapi_object.h"
#include "simhost/mapi_session.h"
#include "simhost/mapi_store.h"

class CMsgStore : public CMapiObject {
public:
    explicit CMsgStore(LPMAPISESSION lpSession) : CMapiObject(lpSession) {}
    // Frees the mask and the stores rows, releases the table, logs the store off
    // (LOGOFF_NO_WAIT) and releases it; each only when set.
    ~CMsgStore() override;

    // A store is never bound through here; S_OK and nothing kept.
    HRESULT HrSetObject(ULONG ulObjType, LPUNKNOWN lpUnknown) override;
    // OpenMsgStore on the session with ulFlags | UlOpenFlags(); S_OK at once when open.
    HRESULT HrOpenObject(ULONG ulFlags) override;
    // HrOpen, then the valid-folder mask: the one way a store wrapper is opened.
    virtual HRESULT HrOpenStore(ULONG ulFlags);

    // Reads PR_VALID_FOLDER_MASK into ulValidFolderMask. A store that lacks the
    // property names no special folder: the mask is then 0.
    HRESULT HrGetValidFolderMask();

    LPMAPITABLE lpStoresTable = nullptr;
    LPSRowSet lpStoresRows = nullptr;
    LPMDB lpMsgStore = nullptr;
    ULONG ulValidFolderMask = 0;
    LPSPropValue lpValidFolderMaskProp = nullptr;

protected:
    LPMAPISESSION LpSession() const { return static_cast<LPMAPISESSION>(lpParent); }
};

// The session's default store, found in the session's stores table.
class CDefaultStore : public CMsgStore {
public:
    explicit CDefaultStore(LPMAPISESSION lpSession) : CMsgStore(lpSession) {}

    // The PR_ENTRYID of the stores-table row with PR_DEFAULT_STORE TRUE. No such row, or
    // a row without an entry ID: S_AGENT_NOT_AVAILABLE. A failed copy is passed on.
    HRESULT HrGetEntryId() override;
};

inline constexpr size_t cchDistinguishedName = 1024 + 1;

// A user's mailbox on a server, named by the server store's DN and the mailbox's DN.
class CMailboxStore : public CMsgStore {
public:
    // Each DN is kept with at most 1024 characters, always terminated.
    CMailboxStore(LPMAPISESSION lpSession, CDefaultStore* lpAgentStore, LPCSTR lpszStoreDN, LPCSTR lpszMailboxDN);

    // The mailbox's store entry ID from the agent store's IExchangeManageStore, made
    // for administrative access.
    HRESULT HrGetEntryId() override;
    // MDB_NO_DIALOG | MDB_TEMPORARY | MDB_NO_MAIL.
    ULONG UlOpenFlags() override;

    CDefaultStore* lpAgentStore;
    char szStoreDN[cchDistinguishedName];
    char szMailboxDN[cchDistinguishedName];
};
