// Message stores, folders and messages of the simulated mail servers: the interfaces a
// client holds (IMsgStore, IMAPIContainer, IMAPIFolder, IMessage), their properties and
// flags. Stores live in the machine database, so every process of the machine sees the
// same mailboxes; submitted mail is delivered to the recipients' Inboxes at once.
#pragma once

#include "simhost/mapi_admin.h"
#include "simhost/mapi_prop.h"
#include "simhost/mapi_shared_flags.h"
#include "simhost/mapi_table.h"

inline constexpr IID IID_IMsgStore = mapi_iid(0x00020306);
inline constexpr IID IID_IMessage = mapi_iid(0x00020307);
inline constexpr IID IID_IAttachment = mapi_iid(0x00020308);
inline constexpr IID IID_IMAPIContainer = mapi_iid(0x0002030B);
inline constexpr IID IID_IMAPIFolder = mapi_iid(0x0002030C);

inline constexpr SCODE MAPI_E_COLLISION = simhost::mapi_detail::make_error(0x604);
inline constexpr SCODE MAPI_E_NO_RECIPIENTS = simhost::mapi_detail::make_error(0x607);
inline constexpr SCODE MAPI_E_COMPUTED = simhost::mapi_detail::make_error(0x11A);
// A call that did part of its work: some entries of a list were not acted on.
inline constexpr SCODE MAPI_W_PARTIAL_COMPLETION = simhost::mapi_detail::make_warning(0x680);

// Properties of every object.
inline constexpr ULONG PR_ENTRYID = 0x0FFF0102;
inline constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003;
inline constexpr ULONG PR_STORE_ENTRYID = 0x0FFB0102;
inline constexpr ULONG PR_PARENT_ENTRYID = 0x0E090102;
inline constexpr ULONG PR_COMMENT = 0x3004001E;
inline constexpr ULONG PR_ROWID = 0x30000003;

// Properties of a message store and of a row of the session's stores table.
inline constexpr ULONG PR_DEFAULT_STORE = 0x3400000B;
inline constexpr ULONG PR_VALID_FOLDER_MASK = 0x35DF0003;
inline constexpr ULONG PR_IPM_SUBTREE_ENTRYID = 0x35E00102;
inline constexpr ULONG PR_IPM_OUTBOX_ENTRYID = 0x35E20102;
inline constexpr ULONG PR_IPM_WASTEBASKET_ENTRYID = 0x35E30102;
inline constexpr ULONG PR_IPM_SENTMAIL_ENTRYID = 0x35E40102;

// Bits of PR_VALID_FOLDER_MASK: which special folders the store names.
inline constexpr ULONG FOLDER_IPM_SUBTREE_VALID = 0x00000001;
inline constexpr ULONG FOLDER_IPM_INBOX_VALID = 0x00000002;
inline constexpr ULONG FOLDER_IPM_OUTBOX_VALID = 0x00000004;
inline constexpr ULONG FOLDER_IPM_WASTEBASKET_VALID = 0x00000008;
inline constexpr ULONG FOLDER_IPM_SENTMAIL_VALID = 0x00000010;

// Properties of a folder and of a row of its hierarchy table.
inline constexpr ULONG PR_FOLDER_TYPE = 0x36010003;
inline constexpr ULONG PR_CONTENT_COUNT = 0x36020003;
inline constexpr ULONG PR_SUBFOLDERS = 0x360A000B;

// Properties of a message and of a row of a contents table.
inline constexpr ULONG PR_MESSAGE_CLASS = 0x001A001E;
inline constexpr ULONG PR_SUBJECT = 0x0037001E;
inline constexpr ULONG PR_CLIENT_SUBMIT_TIME = 0x00390040;
inline constexpr ULONG PR_BODY = 0x1000001E;
inline constexpr ULONG PR_DELETE_AFTER_SUBMIT = 0x0E01000B;
inline constexpr ULONG PR_MESSAGE_DELIVERY_TIME = 0x0E060040;
inline constexpr ULONG PR_MESSAGE_FLAGS = 0x0E070003;
inline constexpr ULONG PR_MESSAGE_SIZE = 0x0E080003;
inline constexpr ULONG PR_SENTMAIL_ENTRYID = 0x0E0A0102;
inline constexpr ULONG PR_SENDER_ENTRYID = 0x0C190102;
inline constexpr ULONG PR_SENDER_NAME = 0x0C1A001E;
inline constexpr ULONG PR_SENDER_EMAIL_ADDRESS = 0x0C1F001E;
inline constexpr ULONG PR_SEARCH_KEY = 0x300B0102;

// Properties of a recipient (an ADRENTRY of ModifyRecipients and ResolveName).
inline constexpr ULONG PR_RECIPIENT_TYPE = 0x0C150003;
inline constexpr ULONG PR_ADDRTYPE = 0x3002001E;
inline constexpr ULONG PR_EMAIL_ADDRESS = 0x3003001E;
inline constexpr ULONG PR_DISPLAY_TYPE = 0x39000003;

// PR_MESSAGE_FLAGS bits.
inline constexpr ULONG MSGFLAG_READ = 0x00000001;
inline constexpr ULONG MSGFLAG_UNMODIFIED = 0x00000002;
inline constexpr ULONG MSGFLAG_SUBMIT = 0x00000004;
inline constexpr ULONG MSGFLAG_UNSENT = 0x00000008;

// PR_FOLDER_TYPE values and CreateFolder's folder type.
inline constexpr ULONG FOLDER_ROOT = 0;
inline constexpr ULONG FOLDER_GENERIC = 1;
inline constexpr ULONG FOLDER_SEARCH = 2;

// IMAPISession::OpenMsgStore flags.
inline constexpr ULONG MDB_NO_DIALOG = 0x00000001;
inline constexpr ULONG MDB_WRITE = 0x00000004;
inline constexpr ULONG MDB_TEMPORARY = 0x00000020;
inline constexpr ULONG MDB_NO_MAIL = 0x00000080;

// IMsgStore::StoreLogoff flags.
inline constexpr ULONG LOGOFF_NO_WAIT = 0x00000001;
inline constexpr ULONG LOGOFF_ORDERLY = 0x00000002;
inline constexpr ULONG LOGOFF_PURGE = 0x00000004;
inline constexpr ULONG LOGOFF_ABORT = 0x00000008;
inline constexpr ULONG LOGOFF_QUIET = 0x00000010;

// IMAPIContainer::GetContentsTable / GetHierarchyTable flags.
inline constexpr ULONG CONVENIENT_DEPTH = 0x00000001;
inline constexpr ULONG MAPI_ASSOCIATED = 0x00000040;

// IMAPIFolder flags: CreateFolder, CopyMessages.
inline constexpr ULONG OPEN_IF_EXISTS = 0x00000001;
inline constexpr ULONG MESSAGE_MOVE = 0x00000001;
inline constexpr ULONG MESSAGE_DIALOG = 0x00000002;
inline constexpr ULONG MAPI_DECLINE_OK = 0x00000004;

// IMessage flags: SaveChanges, SubmitMessage, SetReadFlag, ModifyRecipients.
inline constexpr ULONG KEEP_OPEN_READONLY = 0x00000001;
inline constexpr ULONG KEEP_OPEN_READWRITE = 0x00000002;
inline constexpr ULONG FORCE_SAVE = 0x00000004;
inline constexpr ULONG FORCE_SUBMIT = 0x00000001;
inline constexpr ULONG SUPPRESS_RECEIPT = 0x00000001;
inline constexpr ULONG CLEAR_READ_FLAG = 0x00000004;
inline constexpr ULONG GENERATE_RECEIPT_ONLY = 0x00000010;
inline constexpr ULONG MODRECIP_ADD = 0x00000002;
inline constexpr ULONG MODRECIP_MODIFY = 0x00000004;
inline constexpr ULONG MODRECIP_REMOVE = 0x00000008;

class IMAPIAdviseSink;
using LPMAPIADVISESINK = IMAPIAdviseSink*;
class IAttach;
using LPATTACH = IAttach*;
class IMessage;
using LPMESSAGE = IMessage*;
class IMAPIFolder;
using LPMAPIFOLDER = IMAPIFolder*;

// Every method below that is marked "not built" gives MAPI_E_NO_SUPPORT and says so on
// standard error. A failure of the machine database gives MAPI_E_CALL_FAILED with the
// reason on standard error. Tests make a built call fail through simhost::faults under
// the name "Interface::Method" (e.g. "IMAPIFolder::CopyMessages"). String properties are
// 8-bit; MAPI_UNICODE is not built.

// IMAPIProp, as stores, folders and messages offer it:
// - GetProps: the values of the tags in order (null: every property) in one MAPI buffer; a
//   property the object lacks is PT_ERROR with MAPI_E_NOT_FOUND and the result
//   MAPI_W_ERRORS_RETURNED. MAPI_E_OBJECT_DELETED when the object is gone from the store.
// - SetProps and SaveChanges: messages only (see IMessage); not built for stores and folders.
// - GetPropList, OpenProperty, DeleteProps, CopyTo, CopyProps, GetNamesFromIDs,
//   GetIDsFromNames: not built.

// A container of entries: a folder here, an address-book container in mapi_addressbook.h.
class IMAPIContainer : public IMAPIProp {
public:
    // GetContentsTable: S_OK and a table of the container's entries. Flags:
    // MAPI_DEFERRED_ERRORS (accepted); MAPI_ASSOCIATED and MAPI_UNICODE are not built.
    virtual HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // GetHierarchyTable: S_OK and a table of the direct child containers, in the order
    // they were created. CONVENIENT_DEPTH is not built.
    virtual HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // OpenEntry: opens an entry that the container's provider knows, as OpenEntry of its
    // store or address book does.
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                              ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    // Not built.
    virtual HRESULT SetSearchCriteria(LPSRestriction lpRestriction, LPENTRYLIST lpContainerList,
                                      ULONG ulSearchFlags) = 0;
    // Not built.
    virtual HRESULT GetSearchCriteria(ULONG ulFlags, LPSRestriction* lppRestriction, LPENTRYLIST* lppContainerList,
                                      ULONG* lpulSearchState) = 0;

protected:
    ~IMAPIContainer() = default;
};
using LPMAPICONTAINER = IMAPIContainer*;

// A folder of a message store.
// Properties: PR_ENTRYID, PR_PARENT_ENTRYID (the root folder names itself), PR_DISPLAY_NAME, PR_COMMENT (when set), PR_OBJECT_TYPE (MAPI_FOLDER), PR_FOLDER_TYPE,
// PR_CONTENT_COUNT, PR_SUBFOLDERS.
// Contents table rows: PR_ENTRYID, PR_MESSAGE_DELIVERY_TIME and PR_MESSAGE_SIZE (each
// absent when the message has none), PR_SUBJECT, PR_MESSAGE_CLASS, PR_MESSAGE_FLAGS,
// PR_OBJECT_TYPE, PR_PARENT_ENTRYID, PR_SEARCH_KEY. The table is read from the store batch by batch as
// QueryRows asks, so reading the oldest rows of a sorted table costs what those rows
// cost however many the folder holds. SortTable takes no key (the order the messages
// arrived in the folder) or PR_MESSAGE_DELIVERY_TIME ascending (ties in arrival order,
// messages without a delivery time last); anything else and Restrict are not built.
// Hierarchy table rows: PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_FOLDER_TYPE,
// PR_PARENT_ENTRYID, PR_COMMENT (when set).
// Entry IDs in table rows are the short-term form of the object's entry ID; the
// properties give the long-term form. Both open the same object, and CompareEntryIDs of
// the store finds them equal.
class IMAPIFolder : public IMAPIContainer {
public:
    // OpenEntry: as IMsgStore::OpenEntry, for entries of the folder's store.

    // CreateMessage: S_OK and a new message of the folder. Nothing is kept in the store
    // until SaveChanges: a message released unsaved leaves nothing behind. The interface
    // may be null or IID_IMessage (else MAPI_E_INTERFACE_NOT_SUPPORTED); MAPI_DEFERRED_ERRORS
    // is accepted, MAPI_ASSOCIATED not built.
    virtual HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) = 0;
    // CopyMessages: copies, or with MESSAGE_MOVE moves, the listed messages of this folder
    // into lpDestFolder (a folder of any store of the machine, opened through simhost), in
    // one transaction. A copy or a moved message gets a new entry ID and keeps its
    // properties, its delivery time, its size and its PR_SEARCH_KEY; it arrives in the
    // destination after the messages already there. S_OK when every entry was acted on; MAPI_W_PARTIAL_COMPLETION
    // when some entry names no message of this folder (the others are acted on).
    // lpInterface null or IID_IMAPIFolder, else MAPI_E_INTERFACE_NOT_SUPPORTED. Flags:
    // MESSAGE_MOVE, MAPI_DECLINE_OK (accepted, nothing to decline); MESSAGE_DIALOG not built.
    // No list or no destination: MAPI_E_INVALID_PARAMETER. A destination object of
    // another implementation: not built.
    virtual HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder,
                                 ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    // DeleteMessages: deletes the listed messages of this folder in one transaction; S_OK,
    // or MAPI_W_PARTIAL_COMPLETION when some entry names no message of this folder.
    // MESSAGE_DIALOG is not built.
    virtual HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                   ULONG ulFlags) = 0;
    // CreateFolder: S_OK and a new FOLDER_GENERIC child named lpszFolderName with the
    // comment (which may be null), after the existing children. With OPEN_IF_EXISTS a child
    // of the same name, compared without regard to case, is opened instead; without it
    // such a child gives MAPI_E_COLLISION. FOLDER_SEARCH, MAPI_UNICODE: not built. A null
    // or empty name: MAPI_E_INVALID_PARAMETER.
    virtual HRESULT CreateFolder(ULONG ulFolderType, LPSTR lpszFolderName, LPSTR lpszFolderComment,
                                 LPCIID lpInterface, ULONG ulFlags, LPMAPIFOLDER* lppFolder) = 0;
    // Not built.
    virtual HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, LPVOID lpDestFolder,
                               LPSTR lpszNewFolderName, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                               ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam,
                                 LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                 ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT GetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulFlags,
                                     ULONG* lpulMessageStatus) = 0;
    // Not built.
    virtual HRESULT SetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulNewStatus,
                                     ULONG ulNewStatusMask, ULONG* lpulOldStatus) = 0;
    // Not built.
    virtual HRESULT SaveContentsSort(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;

protected:
    ~IMAPIFolder() = default;
};

// A message of a folder, new (from CreateMessage) or stored (from OpenEntry).
// Properties: what SetProps gave it, and PR_ENTRYID and PR_SEARCH_KEY (once saved; the
// search key stays with the message and its copies wherever they move), PR_PARENT_ENTRYID,
// PR_OBJECT_TYPE (MAPI_MESSAGE), PR_MESSAGE_FLAGS, PR_MESSAGE_SIZE
// (kept as given for a stored message, else the bytes of its properties),
// PR_MESSAGE_DELIVERY_TIME for delivered mail.
// IMAPIProp::SetProps: S_OK; the values are kept in the message until SaveChanges. Types
// PT_LONG, PT_BOOLEAN, PT_I8, PT_SYSTIME, PT_STRING8 and PT_BINARY; another type is
// MAPI_E_INVALID_TYPE in the problem array (when asked for) and the value is not set.
// PR_ENTRYID, PR_PARENT_ENTRYID, PR_STORE_ENTRYID, PR_OBJECT_TYPE and PR_MESSAGE_SIZE are
// computed: MAPI_E_COMPUTED in the problem array.
// IMAPIProp::SaveChanges: S_OK; the message and its recipients are written to the store in
// one transaction. KEEP_OPEN_READONLY, KEEP_OPEN_READWRITE and FORCE_SAVE are accepted;
// the object stays usable either way. MAPI_E_OBJECT_DELETED when the folder or the
// stored message is gone.
class IMessage : public IMAPIProp {
public:
    // Not built.
    virtual HRESULT GetAttachmentTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // Not built.
    virtual HRESULT OpenAttach(ULONG ulAttachmentNum, LPCIID lpInterface, ULONG ulFlags, LPATTACH* lppAttach) = 0;
    // Not built.
    virtual HRESULT CreateAttach(LPCIID lpInterface, ULONG ulFlags, ULONG* lpulAttachmentNum,
                                 LPATTACH* lppAttach) = 0;
    // Not built.
    virtual HRESULT DeleteAttach(ULONG ulAttachmentNum, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                 ULONG ulFlags) = 0;
    // GetRecipientTable: S_OK and a table of the recipients, one row each with their
    // values as given and PR_ROWID.
    virtual HRESULT GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // ModifyRecipients: MODRECIP_ADD appends copies of the list's entries; 0 replaces the
    // recipients with them. MODRECIP_MODIFY and MODRECIP_REMOVE are not built. The list is
    // the caller's and stays unchanged. No list: MAPI_E_INVALID_PARAMETER.
    virtual HRESULT ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) = 0;
    // SubmitMessage: saves the message and sends it, in one transaction. Each recipient is
    // found in the directory by its PR_ENTRYID, else by its display name; a mail user with
    // a mailbox receives a copy in its Inbox (the store's receive folder), unread, with the
    // delivery time and the client submit time set to now, PR_SENDER_NAME and
    // PR_SENDER_EMAIL_ADDRESS of the sending mailbox's owner. The submission is recorded
    // for `simhost mail list`, each recipient marked delivered or not (distribution lists,
    // remote users and names not found are not delivered). With PR_DELETE_AFTER_SUBMIT
    // TRUE the message then leaves its folder; otherwise it moves to the store's Sent Items
    // when the store has one. MAPI_E_NO_RECIPIENTS without recipients. FORCE_SUBMIT is
    // accepted. After a submission every call that would change the message gives
    // MAPI_E_NO_ACCESS.
    virtual HRESULT SubmitMessage(ULONG ulFlags) = 0;
    // SetReadFlag: S_OK; sets MSGFLAG_READ, or clears it with CLEAR_READ_FLAG, at once for a
    // stored message and in the kept values for a new one. SUPPRESS_RECEIPT is accepted;
    // GENERATE_RECEIPT_ONLY is not built.
    virtual HRESULT SetReadFlag(ULONG ulFlags) = 0;

protected:
    ~IMessage() = default;
};

// A message store: one mailbox of a server of the organisation.
// Properties: PR_ENTRYID, PR_DISPLAY_NAME ("Mailbox - " and the owner's display name),
// PR_OBJECT_TYPE (MAPI_STORE), PR_VALID_FOLDER_MASK, and PR_IPM_SUBTREE_ENTRYID,
// PR_IPM_OUTBOX_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID and PR_IPM_SENTMAIL_ENTRYID for each
// special folder the store names (the organisation file can leave any of them out, or
// withhold a property while its mask bit stays set).
// QueryInterface also answers for IExchangeManageStore (exchange_admin.h).
class IMsgStore : public IMAPIProp {
public:
    // Not built.
    virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                           ULONG* lpulConnection) = 0;
    // Not built.
    virtual HRESULT Unadvise(ULONG ulConnection) = 0;
    // CompareEntryIDs: S_OK and *lpulResult TRUE when both entry IDs name the same folder,
    // message or store, whatever their byte forms (short-term or long-term); FALSE
    // otherwise. MAPI_E_UNKNOWN_ENTRYID (and FALSE) when either is not an entry ID of the
    // machine's stores; MAPI_E_INVALID_PARAMETER for a null result.
    virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                    ULONG ulFlags, ULONG* lpulResult) = 0;
    // OpenEntry: S_OK, the object type and the object for an entry ID of this store:
    // MAPI_FOLDER and an IMAPIFolder, or MAPI_MESSAGE and an IMessage; no entry ID opens
    // the store's root folder. The interface may be null (the object's own), IID_IMAPIProp
    // or the object's interface (IID_IMAPIContainer / IID_IMAPIFolder, IID_IMessage); any
    // other gives MAPI_E_INTERFACE_NOT_SUPPORTED. MAPI_E_INVALID_ENTRYID for bytes that are
    // no entry ID of this store; MAPI_E_NOT_FOUND when the object is gone. Flags
    // MAPI_MODIFY, MAPI_BEST_ACCESS and MAPI_DEFERRED_ERRORS are accepted (every object of
    // a store opened through simhost is writable).
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                              ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    // Not built.
    virtual HRESULT SetReceiveFolder(LPSTR lpszMessageClass, ULONG ulFlags, ULONG cbEntryID,
                                     LPENTRYID lpEntryID) = 0;
    // GetReceiveFolder: S_OK and the entry ID of the Inbox in a new MAPI buffer, for every
    // message class (null: the default class); *lppszExplicitClass (when asked for) gets
    // a new buffer holding "". MAPI_E_NOT_FOUND when the store has no Inbox.
    virtual HRESULT GetReceiveFolder(LPSTR lpszMessageClass, ULONG ulFlags, ULONG* lpcbEntryID,
                                     LPENTRYID* lppEntryID, LPSTR* lppszExplicitClass) = 0;
    // Not built.
    virtual HRESULT GetReceiveFolderTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // StoreLogoff: S_OK; the store is logged off (recorded for tests, see mapi_calls.h).
    // The flags are kept in *lpulFlags as given. Objects opened through the store stay
    // usable until released.
    virtual HRESULT StoreLogoff(ULONG* lpulFlags) = 0;
    // Not built.
    virtual HRESULT AbortSubmit(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulFlags) = 0;
    // Not built.
    virtual HRESULT GetOutgoingQueue(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // Not built.
    virtual HRESULT SetLockState(LPMESSAGE lpMessage, ULONG ulLockState) = 0;
    // Not built.
    virtual HRESULT FinishedMsg(ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
    // Not built.
    virtual HRESULT NotifyNewMail(LPVOID lpNotification) = 0;

protected:
    ~IMsgStore() = default;
};
using LPMDB = IMsgStore*;
