// IExchangeManageStore, as a store of the machine gives it through QueryInterface: it
// makes store entry IDs that carry the two DNs and the flags; OpenMsgStore resolves them.
#include "mapi/machine_call.h"
#include "mapi/object_base.h"
#include "mapi/recorded_calls.h"
#include "mapi/store_dn.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"
#include "simhost/exchange_admin.h"

namespace simhost::mapi {
namespace {

// Answers only IID_IExchangeManageStore. CreateStoreEntryID is the one call that does work.
class ExchangeManageStore final : public ObjectBase<IExchangeManageStore> {
public:
    // See simhost/exchange_admin.h for the contract.
    HRESULT CreateStoreEntryID(LPSTR lpszMsgStoreDN, LPSTR lpszMailboxDN, ULONG ulFlags, ULONG* lpcbEntryID,
                               LPENTRYID* lppEntryID) override
    {
        // Recorded before any check, so a rejected call is also in the record; a null mailbox DN
        // is recorded as empty text.
        record_call("IExchangeManageStore::CreateStoreEntryID", ulFlags, lpszMailboxDN != nullptr ? lpszMailboxDN : "");
        if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpcbEntryID = 0;
        *lppEntryID = nullptr;
        if ((ulFlags & OPENSTORE_PUBLIC) != 0) return not_built("IExchangeManageStore::CreateStoreEntryID of a public store");
        // Both DNs are needed and the mailbox DN may not be empty, but only the store DN is
        // checked by parse_store_dn.
        if (lpszMsgStoreDN == nullptr || lpszMailboxDN == nullptr || *lpszMailboxDN == '\0' ||
            !parse_store_dn(lpszMsgStoreDN))
            return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IExchangeManageStore::CreateStoreEntryID")) return *failure;
        // The entry ID carries the caller's flags and both DNs, for OpenMsgStore to read back.
        return copy_entry_id(encode_store_entry_id({ulFlags, lpszMsgStoreDN, lpszMailboxDN}), lpcbEntryID, lppEntryID);
    }

    HRESULT EntryIDFromSourceKey(ULONG, LPBYTE, ULONG, LPBYTE, ULONG*, LPENTRYID*) override
    {
        return not_built("IExchangeManageStore::EntryIDFromSourceKey");
    }
    HRESULT GetRights(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG*) override
    {
        return not_built("IExchangeManageStore::GetRights");
    }
    HRESULT GetMailboxTable(LPSTR, LPMAPITABLE*, ULONG) override
    {
        return not_built("IExchangeManageStore::GetMailboxTable");
    }
    HRESULT GetPublicFolderTable(LPSTR, LPMAPITABLE*, ULONG) override
    {
        return not_built("IExchangeManageStore::GetPublicFolderTable");
    }

protected:
    // Recorded when the object is destroyed, so tests can see that the store was released.
    ~ExchangeManageStore() override { record_call("IExchangeManageStore::Release"); }

private:
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IExchangeManageStore};
        return ids;
    }
};

}  // namespace

IExchangeManageStore* new_exchange_manage_store() { return make_object<ExchangeManageStore>(); }

}  // namespace simhost::mapi
