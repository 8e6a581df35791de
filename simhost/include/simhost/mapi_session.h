// MAPI sessions: MAPILogonEx logs on with a profile of the machine, and the session gives
// the identity it logged on as (the directory object of the profile's mailbox), opens
// entries by entry ID and, in time, the stores and the address book.
#pragma once

#include "simhost/mapi_admin.h"
#include "simhost/mapi_prop.h"
#include "simhost/mapi_shared_flags.h"
#include "simhost/mapi_table.h"

inline constexpr IID IID_IMAPISession = mapi_iid(0x00020300);

inline constexpr SCODE MAPI_E_LOGON_FAILED = simhost::mapi_detail::make_error(0x111);
inline constexpr SCODE MAPI_E_UNCONFIGURED = simhost::mapi_detail::make_error(0x11C);

// MAPILogonEx flags.
inline constexpr ULONG MAPI_ALLOW_OTHERS = 0x00000008;
inline constexpr ULONG MAPI_EXPLICIT_PROFILE = 0x00000010;
inline constexpr ULONG MAPI_EXTENDED = 0x00000020;
inline constexpr ULONG MAPI_USE_DEFAULT = 0x00000040;
inline constexpr ULONG MAPI_NO_MAIL = 0x00008000;

class IMsgStore;
using LPMDB = IMsgStore*;
class IAddrBook;
using LPADRBOOK = IAddrBook*;
class IMessage;
using LPMESSAGE = IMessage*;
class IMAPIAdviseSink;
using LPMAPIADVISESINK = IMAPIAdviseSink*;
class IMAPIViewContext;
using LPMAPIVIEWCONTEXT = IMAPIViewContext*;
class IMAPIFolder;
using LPMAPIFOLDER = IMAPIFolder*;

// Methods marked "not built yet" give MAPI_E_NO_SUPPORT and say so on standard error.
class IMAPISession : public IUnknown {
public:
    // GetLastError: S_OK with no extended error information.
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    // GetMsgStoresTable: S_OK and a table of the session's stores: one row, for the mailbox
    // the session logged on to when it has a store, with PR_ENTRYID, PR_DISPLAY_NAME,
    // PR_DEFAULT_STORE (TRUE), PR_RESOURCE_FLAGS and PR_OBJECT_TYPE; no row otherwise.
    virtual HRESULT GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // OpenMsgStore: S_OK and the store (see simhost/mapi_store.h) that a store entry ID
    // names: the stores table's, or one from IExchangeManageStore::CreateStoreEntryID (whose
    // contract gives the failures). The interface may be null, IID_IMsgStore or
    // IID_IMAPIProp, else MAPI_E_INTERFACE_NOT_SUPPORTED; MAPI_E_INVALID_ENTRYID for other
    // bytes. The flags (MDB_*, MAPI_BEST_ACCESS, ...) are accepted and recorded for tests
    // (simhost/mapi_calls.h); every store opened through simhost is writable.
    virtual HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                                 ULONG ulFlags, LPMDB* lppMDB) = 0;
    // OpenAddressBook: S_OK and the address book of the machine's directory (see
    // simhost/mapi_addressbook.h); the interface may be null or IID_IAddrBook. AB_NO_DIALOG
    // is accepted: no dialog is ever shown.
    virtual HRESULT OpenAddressBook(ULONG_PTR ulUIParam, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) = 0;
    // Not built yet.
    virtual HRESULT OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPPROFSECT* lppProfSect) = 0;
    // Not built yet.
    virtual HRESULT GetStatusTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // OpenEntry: opens a directory object by its entry ID, with the interface asked for
    // (null: its default one) among IMAPIProp and IMailUser, and gives its object type.
    // MAPI_E_NOT_FOUND when the directory no longer holds it; MAPI_E_INTERFACE_NOT_SUPPORTED
    // for another interface. Entry IDs of other providers are not built yet.
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                              ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    // Not built yet.
    virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                    ULONG ulFlags, ULONG* lpulResult) = 0;
    // Not built yet.
    virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                           ULONG* lpulConnection) = 0;
    // Not built yet.
    virtual HRESULT Unadvise(ULONG ulConnection) = 0;
    // Not built yet.
    virtual HRESULT MessageOptions(ULONG_PTR ulUIParam, ULONG ulFlags, LPSTR lpszAdrType, LPMESSAGE lpMessage) = 0;
    // Not built yet.
    virtual HRESULT QueryDefaultMessageOpt(LPSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                           LPSPropValue* lppOptions) = 0;
    // Not built yet.
    virtual HRESULT EnumAdrTypes(ULONG ulFlags, ULONG* lpcAdrTypes, LPSTR** lpppszAdrTypes) = 0;
    // QueryIdentity: S_OK and the entry ID, in a new MAPI buffer, of the directory object
    // of the mailbox the session logged on to.
    virtual HRESULT QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
    // Logoff: S_OK; recorded for tests. Objects opened through the session stay usable
    // until released.
    virtual HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) = 0;
    // Not built yet.
    virtual HRESULT SetDefaultStore(ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
    // Not built yet.
    virtual HRESULT AdminServices(ULONG ulFlags, LPSERVICEADMIN* lppServiceAdmin) = 0;
    // Not built yet.
    virtual HRESULT ShowForm(ULONG_PTR ulUIParam, LPMDB lpMsgStore, LPMAPIFOLDER lpParentFolder, LPCIID lpInterface,
                             ULONG ulMessageToken, LPMESSAGE lpMessageSent, ULONG ulFlags, ULONG ulMessageStatus,
                             ULONG ulMessageFlags, ULONG ulAccess, LPSTR lpszMessageClass) = 0;
    // Not built yet.
    virtual HRESULT PrepareForm(LPCIID lpInterface, LPMESSAGE lpMessage, ULONG* lpulMessageToken) = 0;

protected:
    ~IMAPISession() = default;
};
using LPMAPISESSION = IMAPISession*;

// MAPILogonEx: S_OK and a new session of the named profile. The session keeps what it
// read from the profile, so deleting the profile afterwards leaves it logged on. The
// profile's mailbox is the one its default store provider names (property 0x660B001E, a
// DN of the directory, with its home server in 0x660C001E). MAPI_E_NOT_INITIALIZED
// without MAPIInitialize; MAPI_E_LOGON_FAILED for a null or unknown profile name;
// MAPI_E_UNCONFIGURED when the profile has no default store naming a mailbox, or the
// directory does not hold that mailbox. The password and the UI flags are not needed
// and not looked at; MAPI_USE_DEFAULT and MAPI_UNICODE are not built.
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPSTR lpszProfileName, LPSTR lpszPassword, ULONG flFlags,
                    LPMAPISESSION* lppSession);
