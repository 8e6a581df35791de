// The session's message stores, its address book and its log-off: the stores table lists
// the mailbox the session logged on to as its default store; OpenMsgStore opens that one
// or, through an entry ID from IExchangeManageStore, any mailbox of a server.
#include "common/utf16.h"
#include "machine/directory.h"
#include "machine/mail_store.h"
#include "machine/organisation.h"
#include "mapi/address_book_objects.h"
#include "mapi/prop_object.h"
#include "mapi/session.h"
#include "mapi/store_dn.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"
#include "simhost/exchange_admin.h"
#include "simhost/mapi_addressbook.h"

namespace simhost::mapi {
namespace {

// The store entry ID of the mailbox's own store on its home server.
std::optional<std::vector<BYTE>> own_store_entry_id(machine::Database& database, int64_t ownerId)
{
    // Needs the owner, its store and its site; if any is missing there is no entry ID and the
    // stores table stays empty.
    auto owner = machine::directory_object(database, ownerId);
    auto store = machine::find_mail_store_of_owner(database, ownerId);
    if (!owner || !store) return std::nullopt;
    auto site = machine::find_site(database, owner->site_id);
    if (!site) return std::nullopt;
    // Converts to the ANSI code page for the entry ID, keeping the UTF-8 text when it cannot be
    // converted.
    auto ansi = [](const std::string& text) { return ansi_from_utf8(text).value_or(text); };
    // Flags are 0; the store DN is built from the site's organisation and name and the store's
    // server.
    return encode_store_entry_id({0, ansi(format_store_dn({site->organisation, site->name, store->server})), ansi(owner->dn)});
}

// The store that a store entry ID opens for the session's identity; see
// IExchangeManageStore::CreateStoreEntryID for the results.
HRESULT resolve_store(machine::Database& database, const StoreEntryId& id, int64_t identity, int64_t& storeId)
{
    // Checks run in this order, so the first failure decides: a store DN that does not parse gives
    // MAPI_E_INVALID_ENTRYID, an unknown mailbox or one without a store MAPI_E_NOT_FOUND, a DN
    // naming another organisation, site or server than the mailbox's MAPI_E_LOGON_FAILED, and
    // another user's mailbox without OPENSTORE_USE_ADMIN_PRIVILEGE MAPI_E_NO_ACCESS.
    auto dn = parse_store_dn(utf8_from_ansi(id.store_dn));
    if (!dn) return MAPI_E_INVALID_ENTRYID;
    auto owner = machine::find_directory_object(database, utf8_from_ansi(id.mailbox_dn));
    if (!owner) return MAPI_E_NOT_FOUND;
    auto store = machine::find_mail_store_of_owner(database, owner->id);
    if (!store) return MAPI_E_NOT_FOUND;
    auto site = machine::find_site(database, owner->site_id);
    if (!site || !machine::same_name(site->organisation, dn->organisation) || !machine::same_name(site->name, dn->site) ||
        !machine::same_name(store->server, dn->server))
        return MAPI_E_LOGON_FAILED;
    // The identity's own mailbox opens with flags 0; any other mailbox needs the admin flag.
    if (owner->id != identity && (id.flags & OPENSTORE_USE_ADMIN_PRIVILEGE) == 0) return MAPI_E_NO_ACCESS;
    storeId = store->id;
    return S_OK;
}

}  // namespace

HRESULT Session::GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable)
{
    // Recorded before the arguments are checked, so rejected calls appear in the record too.
    record_call("IMAPISession::GetMsgStoresTable", ulFlags);
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMAPISession::GetMsgStoresTable with MAPI_UNICODE");
    if (auto failure = injected_failure("IMAPISession::GetMsgStoresTable")) return *failure;
    return machine_read("IMAPISession::GetMsgStoresTable", [&]() -> HRESULT {
        auto& database = machine::thread_database();
        PropertyArena arena;
        std::vector<std::vector<SPropValue>> rows;
        // At most one row, for the logon mailbox; owner below is the same object
        // own_store_entry_id just found, so it is not null.
        if (auto entryId = own_store_entry_id(database, profile().identity_object_id)) {
            auto owner = machine::directory_object(database, profile().identity_object_id);
            rows.push_back({binary_value(PR_ENTRYID, *entryId, arena),
                            string_value(PR_DISPLAY_NAME, "Mailbox - " + owner->display_name, arena),
                            boolean_value(PR_DEFAULT_STORE, true),
                            long_value(PR_RESOURCE_FLAGS, STATUS_DEFAULT_STORE | STATUS_PRIMARY_STORE),
                            long_value(PR_OBJECT_TYPE, MAPI_STORE)});
        }
        // The row holds five properties but the table is built with these three columns.
        static constexpr ULONG columns[] = {PR_ENTRYID, PR_DISPLAY_NAME, PR_DEFAULT_STORE};
        *lppTable = new_memory_table(rows, columns);
        return S_OK;
    });
}

HRESULT Session::OpenMsgStore(ULONG_PTR, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                              LPMDB* lppMDB)
{
    // The entry ID is decoded before the null check so the recorded call can name the mailbox, or
    // "unknown" when it does not decode.
    auto bytes = entry_id_bytes(cbEntryID, lpEntryID);
    auto id = decode_store_entry_id(bytes);
    record_call("IMAPISession::OpenMsgStore", ulFlags, id ? id->mailbox_dn : "unknown");
    if (lppMDB == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppMDB = nullptr;
    if (lpInterface != nullptr && !IsEqualGUID(*lpInterface, IID_IMsgStore) && !IsEqualGUID(*lpInterface, IID_IMAPIProp) &&
        !IsEqualGUID(*lpInterface, IID_IUnknown))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    // An injected failure wins over an undecodable entry ID, since it is checked first.
    if (auto failure = injected_failure("IMAPISession::OpenMsgStore")) return *failure;
    if (!id) return MAPI_E_INVALID_ENTRYID;
    // The store object gets its own copy of the entry ID bytes, so the caller's buffer may be
    // freed after the call.
    return machine_read("IMAPISession::OpenMsgStore", [&]() -> HRESULT {
        int64_t storeId = 0;
        if (HRESULT hr = resolve_store(machine::thread_database(), *id, profile().identity_object_id, storeId); FAILED(hr))
            return hr;
        *lppMDB = new_message_store(storeId, std::vector<BYTE>(bytes.begin(), bytes.end()));
        return S_OK;
    });
}

// Reads neither the database nor the profile; each call asks new_address_book for the object.
HRESULT Session::OpenAddressBook(ULONG_PTR, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook)
{
    record_call("IMAPISession::OpenAddressBook", ulFlags);
    if (lppAdrBook == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppAdrBook = nullptr;
    if (lpInterface != nullptr && !IsEqualGUID(*lpInterface, IID_IAddrBook) && !IsEqualGUID(*lpInterface, IID_IUnknown))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    if (auto failure = injected_failure("IMAPISession::OpenAddressBook")) return *failure;
    *lppAdrBook = new_address_book();
    return S_OK;
}

// Only records the call and answers; nothing held by the session is released.
HRESULT Session::Logoff(ULONG_PTR, ULONG ulFlags, ULONG)
{
    record_call("IMAPISession::Logoff", ulFlags);
    if (auto failure = injected_failure("IMAPISession::Logoff")) return *failure;
    return S_OK;
}

}  // namespace simhost::mapi
