// The session object. It keeps everything it read from its profile at logon, so it works
// on after the profile is deleted. Its methods are built in files by purpose: identity
// and entries here, the rest (stores, address book, log-off) in their own files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/profile_store.h"
#include "mapi/object_base.h"
#include "simhost/mapi_session.h"

namespace simhost::mapi {

// Filled once at logon and handed to Session by value; nothing in the session changes it
// afterwards.
struct SessionProfile {
    std::string profile_name;
    // Copies, so a service removed from the profile later still appears here.
    std::vector<machine::MessageService> services;  // as the profile held them at logon
    std::string mailbox_dn;                          // the default store's mailbox
    std::string home_server;
    // Zero until set; QueryIdentity and the stores table look this id up in the machine database
    // and give MAPI_E_NOT_FOUND or an empty table when it matches nothing.
    int64_t identity_object_id = 0;  // the mailbox's directory object
};

// Declares every IMAPISession method; the definitions are split over the session_identity,
// session_stores and session_not_built sources.
class Session final : public ObjectBase<IMAPISession> {
public:
    // Takes the profile by value and moves it in, so the caller's copy may go at once.
    explicit Session(SessionProfile profile) : profile_(std::move(profile)) {}

    const SessionProfile& profile() const { return profile_; }

    HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
    HRESULT GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
    HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                         LPMDB* lppMDB) override;
    HRESULT OpenAddressBook(ULONG_PTR ulUIParam, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) override;
    HRESULT OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPPROFSECT* lppProfSect) override;
    HRESULT GetStatusTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
    HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                      LPUNKNOWN* lppUnk) override;
    HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                            ULONG ulFlags, ULONG* lpulResult) override;
    HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                   ULONG* lpulConnection) override;
    HRESULT Unadvise(ULONG ulConnection) override;
    HRESULT MessageOptions(ULONG_PTR ulUIParam, ULONG ulFlags, LPSTR lpszAdrType, LPMESSAGE lpMessage) override;
    HRESULT QueryDefaultMessageOpt(LPSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                   LPSPropValue* lppOptions) override;
    HRESULT EnumAdrTypes(ULONG ulFlags, ULONG* lpcAdrTypes, LPSTR** lpppszAdrTypes) override;
    HRESULT QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override;
    HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) override;
    HRESULT SetDefaultStore(ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) override;
    HRESULT AdminServices(ULONG ulFlags, LPSERVICEADMIN* lppServiceAdmin) override;
    HRESULT ShowForm(ULONG_PTR ulUIParam, LPMDB lpMsgStore, LPMAPIFOLDER lpParentFolder, LPCIID lpInterface,
                     ULONG ulMessageToken, LPMESSAGE lpMessageSent, ULONG ulFlags, ULONG ulMessageStatus,
                     ULONG ulMessageFlags, ULONG ulAccess, LPSTR lpszMessageClass) override;
    HRESULT PrepareForm(LPCIID lpInterface, LPMESSAGE lpMessage, ULONG* lpulMessageToken) override;

private:
    // The interfaces this object names as its own; the static array keeps the returned span valid
    // after the call.
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IMAPISession};
        return ids;
    }

    // Const: set once by the constructor, so every method sees the logon-time state.
    const SessionProfile profile_;
};

}  // namespace simhost::mapi
