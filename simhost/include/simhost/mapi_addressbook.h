// The address book over the organisation's directory: a root container, below it one
// container per organisation, one per site below that, then the site's recipient
// containers as the organisation file nests them; each container lists its mail users,
// distribution lists and remote users. ResolveName finds recipients by display name.
#pragma once

#include "simhost/mapi_store.h"

inline constexpr IID IID_IAddrBook = mapi_iid(0x00020309);
inline constexpr IID IID_IABContainer = mapi_iid(0x0002030D);
inline constexpr IID IID_IDistList = mapi_iid(0x0002030E);

inline constexpr SCODE MAPI_E_AMBIGUOUS_RECIP = simhost::mapi_detail::make_error(0x700);

// A row's depth in a hierarchy table.
inline constexpr ULONG PR_DEPTH = 0x30050003;

// IMAPISession::OpenAddressBook flags.
inline constexpr ULONG AB_NO_DIALOG = 0x00000001;

// PR_DISPLAY_TYPE of recipients.
inline constexpr ULONG DT_MAILUSER = 0x00000000;
inline constexpr ULONG DT_DISTLIST = 0x00000001;
inline constexpr ULONG DT_FORUM = 0x00000002;
inline constexpr ULONG DT_AGENT = 0x00000003;
inline constexpr ULONG DT_ORGANIZATION = 0x00000004;
inline constexpr ULONG DT_PRIVATE_DISTLIST = 0x00000005;
inline constexpr ULONG DT_REMOTE_MAILUSER = 0x00000006;
// PR_DISPLAY_TYPE of containers.
inline constexpr ULONG DT_MODIFIABLE = 0x00010000;
inline constexpr ULONG DT_GLOBAL = 0x00020000;
inline constexpr ULONG DT_LOCAL = 0x00030000;
inline constexpr ULONG DT_WAN = 0x00040000;
inline constexpr ULONG DT_NOT_SPECIFIC = 0x00050000;

struct FlagList {
    ULONG cFlags;
    ULONG ulFlag[1];
};
using LPFlagList = FlagList*;
struct ADRPARM;
using LPADRPARM = ADRPARM*;
using LPFNDISMISS = void (*)(ULONG_PTR ulUIParam, LPVOID lpvContext);
using LPFNBUTTON = SCODE (*)(ULONG_PTR ulUIParam, LPVOID lpvContext, ULONG cbEntryID, LPENTRYID lpSelection,
                             ULONG ulFlags);

// Every method marked "not built" gives MAPI_E_NO_SUPPORT and says so on standard error.
// Entry IDs of the address book are those of the directory (the session's OpenEntry and
// QueryIdentity give the same ones). Faults: "Interface::Method" as for the stores.

// An address-book container.
// Properties: PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE (MAPI_ABCONT), PR_DISPLAY_TYPE
// (DT_NOT_SPECIFIC). The root container's display name is empty.
// Hierarchy table (flags 0: the direct child containers in the order they were made;
// CONVENIENT_DEPTH not built): PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE,
// PR_DISPLAY_TYPE, PR_DEPTH (0). The root lists the organisations, an organisation its
// site, a site its top-level containers.
// Contents table: the recipients directly in the container in the order they were made,
// each with PR_ENTRYID, PR_DISPLAY_NAME, PR_EMAIL_ADDRESS (the recipient's DN),
// PR_ADDRTYPE ("EX"), PR_DISPLAY_TYPE (DT_MAILUSER, DT_DISTLIST, DT_REMOTE_MAILUSER) and
// PR_OBJECT_TYPE; the organisation file may withhold any of these from a recipient, and
// the row then lacks it.
// OpenEntry: as IAddrBook::OpenEntry.
class IABContainer : public IMAPIContainer {
public:
    // Not built.
    virtual HRESULT CreateEntry(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulCreateFlags,
                                LPMAPIPROP* lppMAPIPropEntry) = 0;
    // Not built.
    virtual HRESULT CopyEntries(LPENTRYLIST lpEntries, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT DeleteEntries(LPENTRYLIST lpEntries, ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT ResolveNames(LPSPropTagArray lpPropTagArray, ULONG ulFlags, LPADRLIST lpAdrList,
                                 LPFlagList lpFlagList) = 0;

protected:
    ~IABContainer() = default;
};
using LPABCONT = IABContainer*;

// The address book of a session. Its own properties: none built (GetProps is not built).
class IAddrBook : public IMAPIProp {
public:
    // OpenEntry: S_OK, the object type and the object. No entry ID (0 bytes or null): the
    // root container, MAPI_ABCONT. A container's entry ID: MAPI_ABCONT and an IABContainer.
    // A recipient's: MAPI_MAILUSER or MAPI_DISTLIST and a property object (IMAPIProp, or
    // IMailUser for a mail user or remote user). The interface may be null or one of the
    // object's; another gives MAPI_E_INTERFACE_NOT_SUPPORTED. MAPI_E_UNKNOWN_ENTRYID for
    // bytes that are no entry ID of the directory; MAPI_E_NOT_FOUND when the directory no
    // longer holds the entry. Flags MAPI_MODIFY, MAPI_BEST_ACCESS, MAPI_DEFERRED_ERRORS
    // are accepted.
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                              ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    // CompareEntryIDs: S_OK and TRUE when both name the same directory entry (DNs compared
    // without regard to case); MAPI_E_UNKNOWN_ENTRYID for other bytes.
    virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                    ULONG ulFlags, ULONG* lpulResult) = 0;
    // Not built.
    virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                           ULONG* lpulConnection) = 0;
    // Not built.
    virtual HRESULT Unadvise(ULONG ulConnection) = 0;
    // Not built.
    virtual HRESULT CreateOneOff(LPSTR lpszName, LPSTR lpszAdrType, LPSTR lpszAddress, ULONG ulFlags,
                                 ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
    // Not built.
    virtual HRESULT NewEntry(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cbEIDContainer, LPENTRYID lpEIDContainer,
                             ULONG cbEIDNewEntryTpl, LPENTRYID lpEIDNewEntryTpl, ULONG* lpcbEIDNewEntry,
                             LPENTRYID* lppEIDNewEntry) = 0;
    // ResolveName: S_OK when every entry of the list is resolved. An entry that carries
    // PR_ENTRYID is left exactly as it is. Any other entry is looked up by its
    // PR_DISPLAY_NAME among the recipients of the machine's directory, without regard to
    // case; the one match replaces the entry's values (a new MAPI buffer; the old one is
    // freed) with the entry's own values other than these and the recipient's
    // PR_ENTRYID, PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_ADDRTYPE, PR_DISPLAY_TYPE and
    // PR_OBJECT_TYPE. No match (or no display name): MAPI_E_NOT_FOUND; several:
    // MAPI_E_AMBIGUOUS_RECIP; entries before the failing one stay resolved. MAPI_DIALOG
    // and MAPI_UNICODE are not built. No list: MAPI_E_INVALID_PARAMETER.
    virtual HRESULT ResolveName(ULONG_PTR ulUIParam, ULONG ulFlags, LPSTR lpszNewEntryTitle, LPADRLIST lpAdrList) = 0;
    // Not built.
    virtual HRESULT Address(ULONG_PTR* lpulUIParam, LPADRPARM lpAdrParms, LPADRLIST* lppAdrList) = 0;
    // Not built.
    virtual HRESULT Details(ULONG_PTR* lpulUIParam, LPFNDISMISS lpfnDismiss, LPVOID lpvDismissContext,
                            ULONG cbEntryID, LPENTRYID lpEntryID, LPFNBUTTON lpfButtonCallback,
                            LPVOID lpvButtonContext, LPSTR lpszButtonText, ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT RecipOptions(ULONG_PTR ulUIParam, ULONG ulFlags, LPADRENTRY lpRecip) = 0;
    // Not built.
    virtual HRESULT QueryDefaultRecipOpt(LPSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                         LPSPropValue* lppOptions) = 0;
    // Not built.
    virtual HRESULT GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
    // Not built.
    virtual HRESULT SetPAB(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
    // Not built.
    virtual HRESULT GetDefaultDir(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
    // Not built.
    virtual HRESULT SetDefaultDir(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
    // Not built.
    virtual HRESULT GetSearchPath(ULONG ulFlags, LPSRowSet* lppSearchPath) = 0;
    // Not built.
    virtual HRESULT SetSearchPath(ULONG ulFlags, LPSRowSet lpSearchPath) = 0;
    // Not built.
    virtual HRESULT PrepareRecips(ULONG ulFlags, LPSPropTagArray lpPropTagArray, LPADRLIST lpRecipList) = 0;

protected:
    ~IAddrBook() = default;
};
using LPADRBOOK = IAddrBook*;
