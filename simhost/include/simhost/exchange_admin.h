// The mail server's store administration interface, which a message store of the
// simulated servers gives through QueryInterface: entry IDs for any mailbox of a server,
// so that an administrator's session opens other users' mailboxes without a logon of
// their own.
#pragma once

#include "simhost/mapi_store.h"

inline constexpr IID IID_IExchangeManageStore = {0x559D10B0, 0xA772, 0x11CD,
                                                 {0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A}};

// CreateStoreEntryID flags.
inline constexpr ULONG OPENSTORE_USE_ADMIN_PRIVILEGE = 0x00000001;
inline constexpr ULONG OPENSTORE_PUBLIC = 0x00000002;
inline constexpr ULONG OPENSTORE_HOME_LOGON = 0x00000004;
inline constexpr ULONG OPENSTORE_TAKE_OWNERSHIP = 0x00000008;
inline constexpr ULONG OPENSTORE_OVERRIDE_HOME_MDB = 0x00000010;

// Methods marked "not built" give MAPI_E_NO_SUPPORT and say so on standard error. Fault
// name: "IExchangeManageStore::CreateStoreEntryID".
class IExchangeManageStore : public IUnknown {
public:
    // CreateStoreEntryID: S_OK and, in a new MAPI buffer, the entry ID that
    // IMAPISession::OpenMsgStore opens as the mailbox lpszMailboxDN (a mail user's DN, its
    // PR_EMAIL_ADDRESS) on the server of lpszMsgStoreDN
    // ("/O=org/OU=site/CN=Configuration/CN=Servers/CN=server/CN=NULL", matched without
    // regard to case). The entry ID carries the flags: OpenMsgStore opens another user's
    // mailbox only with OPENSTORE_USE_ADMIN_PRIVILEGE (else MAPI_E_NO_ACCESS), and fails
    // with MAPI_E_LOGON_FAILED when the mailbox is not homed on that server or the server
    // is unknown, with MAPI_E_NOT_FOUND when the DN names no mailbox. Null or malformed
    // DNs: MAPI_E_INVALID_PARAMETER. OPENSTORE_PUBLIC is not built.
    virtual HRESULT CreateStoreEntryID(LPSTR lpszMsgStoreDN, LPSTR lpszMailboxDN, ULONG ulFlags,
                                       ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
    // Not built.
    virtual HRESULT EntryIDFromSourceKey(ULONG cFolderKeySize, LPBYTE lpFolderSourceKey, ULONG cMessageKeySize,
                                         LPBYTE lpMessageSourceKey, ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
    // Not built.
    virtual HRESULT GetRights(ULONG cbUserEntryID, LPENTRYID lpUserEntryID, ULONG cbEntryID, LPENTRYID lpEntryID,
                              ULONG* lpulRights) = 0;
    // Not built.
    virtual HRESULT GetMailboxTable(LPSTR lpszServerName, LPMAPITABLE* lppTable, ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT GetPublicFolderTable(LPSTR lpszServerName, LPMAPITABLE* lppTable, ULONG ulFlags) = 0;

protected:
    ~IExchangeManageStore() = default;
};
using LPEXCHANGEMANAGESTORE = IExchangeManageStore*;
