// IMsgStore over a mailbox store of the machine database.
#include "machine/directory.h"
#include "machine/mail_store.h"
#include "mapi/prop_object.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"
#include "simhost/exchange_admin.h"
#include "simhost/mapi_memory.h"

namespace simhost::mapi {
namespace {

// Maps each special-folder property tag to the folder kind the mail store resolves. own_properties
// walks this table in order and adds one entry for each asked-for tag whose folder exists.
constexpr struct {
    ULONG tag;
    machine::SpecialFolder kind;
} kSpecialFolderProperties[] = {
    {PR_IPM_SUBTREE_ENTRYID, machine::SpecialFolder::ipm_subtree},
    {PR_IPM_OUTBOX_ENTRYID, machine::SpecialFolder::outbox},
    {PR_IPM_WASTEBASKET_ENTRYID, machine::SpecialFolder::deleted_items},
    {PR_IPM_SENTMAIL_ENTRYID, machine::SpecialFolder::sent_items},
};

// Holds only the store's id and entry ID. Each property read and GetReceiveFolder looks the store
// up again in the machine database, so a store removed after opening is noticed on the next call.
class MessageStore final : public PropObject<IMsgStore> {
public:
    // entryId_ is returned verbatim as PR_ENTRYID; it is never rebuilt from storeId_.
    MessageStore(int64_t storeId, std::vector<BYTE> entryId)
        : PropObject("IMsgStore"), storeId_(storeId), entryId_(std::move(entryId))
    {
    }

    HRESULT QueryInterface(REFIID iid, LPVOID* object) override
    {
        // IExchangeManageStore is answered here rather than through interface_ids(), so it gets
        // its own call record and failure point. Every other iid, and a null out pointer, falls
        // through to the base class.
        if (object != nullptr && IsEqualGUID(iid, IID_IExchangeManageStore)) {
            record_call("IMsgStore::QueryInterface", 0, "IExchangeManageStore");
            if (auto failure = injected_failure("IMsgStore::QueryInterface")) {
                *object = nullptr;
                return *failure;
            }
            *object = new_exchange_manage_store();
            return S_OK;
        }
        return PropObject::QueryInterface(iid, object);
    }

    HRESULT Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG*) override { return not_built("IMsgStore::Advise"); }
    HRESULT Unadvise(ULONG) override { return not_built("IMsgStore::Unadvise"); }

    HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                            ULONG ulFlags, ULONG* lpulResult) override
    {
        record_call("IMsgStore::CompareEntryIDs", ulFlags);
        if (lpulResult == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpulResult = FALSE;
        if (auto failure = injected_failure("IMsgStore::CompareEntryIDs")) return *failure;
        // entry_id_bytes turns each count/pointer pair into bytes, and compare_store_entry_ids
        // writes the verdict.
        return compare_store_entry_ids(entry_id_bytes(cbEntryID1, lpEntryID1), entry_id_bytes(cbEntryID2, lpEntryID2),
                                       lpulResult);
    }

    HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                      LPUNKNOWN* lppUnk) override
    {
        // Passes storeId_ along with the caller's arguments unchanged.
        return open_store_entry("IMsgStore::OpenEntry", storeId_, cbEntryID, lpEntryID, lpInterface, ulFlags,
                                lpulObjType, lppUnk);
    }

    HRESULT SetReceiveFolder(LPSTR, ULONG, ULONG, LPENTRYID) override { return not_built("IMsgStore::SetReceiveFolder"); }

    HRESULT GetReceiveFolder(LPSTR lpszMessageClass, ULONG ulFlags, ULONG* lpcbEntryID, LPENTRYID* lppEntryID,
                             LPSTR* lppszExplicitClass) override
    {
        record_call("IMsgStore::GetReceiveFolder", ulFlags, lpszMessageClass != nullptr ? lpszMessageClass : "");
        // Both entry-ID outputs are required; the explicit-class output is optional and is cleared
        // only when given.
        if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpcbEntryID = 0;
        *lppEntryID = nullptr;
        if (lppszExplicitClass != nullptr) *lppszExplicitClass = nullptr;
        // Only the ANSI form is handled. With MAPI_UNICODE, the outputs stay cleared and
        // not_built's result is returned.
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMsgStore::GetReceiveFolder with MAPI_UNICODE");
        if (auto failure = injected_failure("IMsgStore::GetReceiveFolder")) return *failure;
        return machine_call("IMsgStore::GetReceiveFolder", [&]() -> HRESULT {
            auto store = machine::find_mail_store(machine::thread_database(), storeId_);
            // A store gone from the database and a store without an inbox give distinct errors.
            if (!store) return MAPI_E_OBJECT_DELETED;
            if (!store->inbox) return MAPI_E_NOT_FOUND;
            LPSTR explicitClass = nullptr;
            if (lppszExplicitClass != nullptr) {
                // The explicit class is allocated first, so an allocation failure returns before
                // any entry ID is handed out. It is a one-byte empty string because the inbox is
                // returned whatever lpszMessageClass names.
                if (SCODE sc = MAPIAllocateBuffer(1, reinterpret_cast<LPVOID*>(&explicitClass)); FAILED(sc)) return sc;
                explicitClass[0] = '\0';
            }
            auto bytes = encode_object_entry_id({MAPI_FOLDER, storeId_, *store->inbox});
            if (HRESULT hr = copy_entry_id(bytes, lpcbEntryID, lppEntryID); FAILED(hr)) {
                // If copying the entry ID fails, the explicit-class buffer already allocated is
                // released so that path does not leak it.
                MAPIFreeBuffer(explicitClass);
                return hr;
            }
            // The explicit class is published only after the entry ID succeeded, so a failure
            // never leaves one output set without the other.
            if (lppszExplicitClass != nullptr) *lppszExplicitClass = explicitClass;
            return S_OK;
        });
    }

    HRESULT GetReceiveFolderTable(ULONG, LPMAPITABLE*) override { return not_built("IMsgStore::GetReceiveFolderTable"); }

    HRESULT StoreLogoff(ULONG* lpulFlags) override
    {
        if (lpulFlags == nullptr) return MAPI_E_INVALID_PARAMETER;
        // The flags are recorded and left unchanged; logging off alters no state here.
        record_call("IMsgStore::StoreLogoff", *lpulFlags);
        return S_OK;
    }

    HRESULT AbortSubmit(ULONG, LPENTRYID, ULONG) override { return not_built("IMsgStore::AbortSubmit"); }
    HRESULT GetOutgoingQueue(ULONG, LPMAPITABLE*) override { return not_built("IMsgStore::GetOutgoingQueue"); }
    HRESULT SetLockState(LPMESSAGE, ULONG) override { return not_built("IMsgStore::SetLockState"); }
    HRESULT FinishedMsg(ULONG, ULONG, LPENTRYID) override { return not_built("IMsgStore::FinishedMsg"); }
    HRESULT NotifyNewMail(LPVOID) override { return not_built("IMsgStore::NotifyNewMail"); }

protected:
    // PR_ENTRYID, PR_OBJECT_TYPE and PR_VALID_FOLDER_MASK are offered on every call, and the
    // display name and special-folder IDs only when asks_for reports them. Each value passes
    // through store->withholds, so a withheld tag is simply absent. A vanished store yields
    // nullopt instead of a list.
    std::optional<std::vector<SPropValue>> own_properties(machine::Database& database, PropertyArena& arena,
                                                          const SPropTagArray* asked) override
    {
        auto store = machine::find_mail_store(database, storeId_);
        if (!store) return std::nullopt;
        std::vector<SPropValue> values;
        auto add = [&](const SPropValue& value) {
            if (!store->withholds(value.ulPropTag)) values.push_back(value);
        };
        add(binary_value(PR_ENTRYID, entryId_, arena));
        // The name is the owner's, from the directory: read only when asked, since the
        // special folders' entry IDs are read for every folder a client walks.
        if (asks_for(asked, PR_DISPLAY_NAME)) {
            auto owner = machine::directory_object(database, store->owner_id);
            // For an owner named "Sales" this gives "Mailbox - Sales". A missing directory entry
            // gives "Mailbox - ".
            add(string_value(PR_DISPLAY_NAME, "Mailbox - " + (owner ? owner->display_name : std::string()), arena));
        }
        add(long_value(PR_OBJECT_TYPE, MAPI_STORE));
        add(long_value(PR_VALID_FOLDER_MASK, store->valid_folder_mask()));
        for (const auto& special : kSpecialFolderProperties) {
            if (!asks_for(asked, special.tag)) continue;
            // A special folder the store lacks leaves its tag out entirely, rather than adding an
            // error value.
            if (auto folder = store->special(special.kind))
                add(binary_value(special.tag, encode_object_entry_id({MAPI_FOLDER, storeId_, *folder}), arena));
        }
        return values;
    }

private:
    std::span<const IID> interface_ids() const override
    {
        // The base QueryInterface answers these two plus IUnknown; IExchangeManageStore is handled
        // separately above.
        static constexpr IID ids[] = {IID_IMAPIProp, IID_IMsgStore};
        return ids;
    }

    const int64_t storeId_;
    const std::vector<BYTE> entryId_;
};

}  // namespace

IMsgStore* new_message_store(int64_t storeId, std::vector<BYTE> entryId)
{
    // The store leaves with the single reference make_object starts it with, which the caller now
    // owns.
    return make_object<MessageStore>(storeId, std::move(entryId));
}

}  // namespace simhost::mapi
