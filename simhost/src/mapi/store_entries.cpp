// Opening and comparing the entries of a store, as the store and each of its folders do.
#include <string>

#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "machine/organisation.h"
#include "mapi/machine_call.h"
#include "mapi/recorded_calls.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"
#include "machine/thread_database.h"

namespace simhost::mapi {
namespace {

// A null interface asks for the object's default one and is accepted. IID_IUnknown is accepted
// whatever the offered list holds.
bool is_one_of(LPCIID asked, std::initializer_list<IID> offered)
{
    if (asked == nullptr) return true;
    for (const IID& iid : offered)
        if (IsEqualGUID(*asked, iid)) return true;
    return IsEqualGUID(*asked, IID_IUnknown);
}

// Text for the recorded call. Empty bytes mean the root folder, as open_store_entry reads them;
// bytes that do not decode give "unknown"; otherwise the type and number, e.g. "folder 7".
std::string subject_of(std::span<const BYTE> bytes)
{
    if (bytes.empty()) return "root";
    auto id = decode_object_entry_id(bytes);
    if (!id) return "unknown";
    return (id->object_type == MAPI_FOLDER ? "folder " : "message ") + std::to_string(id->object);
}

}  // namespace

// Shared by the store and its folders. It records the call and clears the out values, then inside
// machine_call resolves the entry ID to a folder or message of storeId and hands out a new object
// for it.
HRESULT open_store_entry(std::string_view call, int64_t storeId, ULONG cbEntryID, LPENTRYID lpEntryID,
                         LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk)
{
    auto bytes = entry_id_bytes(cbEntryID, lpEntryID);
    // Recorded before any argument check, so calls that fail as invalid still appear in the
    // record.
    record_call(call, ulFlags, subject_of(bytes));
    if (lpulObjType == nullptr || lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulObjType = 0;
    *lppUnk = nullptr;
    if ((ulFlags & MAPI_UNICODE) != 0) return not_built(std::string(call) + " with MAPI_UNICODE");
    if (auto failure = injected_failure(call)) return *failure;
    return machine_call(call, [&]() -> HRESULT {
        auto& database = machine::thread_database();
        // Empty bytes stand for the store's root folder; object starts at 0 and is set from the
        // store's record.
        ObjectEntryId id{MAPI_FOLDER, storeId, 0};
        if (bytes.empty()) {
            auto store = machine::find_mail_store(database, storeId);
            if (!store) return MAPI_E_NOT_FOUND;
            id.object = store->root_folder;
        } else {
            auto decoded = decode_object_entry_id(bytes);
            // An entry ID of another store is refused here, before any look-up.
            if (!decoded || decoded->store_id != storeId) return MAPI_E_INVALID_ENTRYID;
            id = *decoded;
        }
        if (id.object_type == MAPI_FOLDER) {
            auto folder = machine::find_folder(database, id.object);
            // A folder found in another store is reported as not found, the same as a missing one.
            if (!folder || folder->store_id != storeId) return MAPI_E_NOT_FOUND;
            if (!is_one_of(lpInterface, {IID_IMAPIProp, IID_IMAPIContainer, IID_IMAPIFolder}))
                return MAPI_E_INTERFACE_NOT_SUPPORTED;
            *lpulObjType = MAPI_FOLDER;
            *lppUnk = new_store_folder(storeId, folder->id);
            return S_OK;
        }
        // The message and its content are read as they stand at one moment.
        return database.reading([&]() -> HRESULT {
            auto message = machine::find_message_in_store(database, storeId, id.object);
            if (!message) return MAPI_E_NOT_FOUND;
            if (!is_one_of(lpInterface, {IID_IMAPIProp, IID_IMessage})) return MAPI_E_INTERFACE_NOT_SUPPORTED;
            *lpulObjType = MAPI_MESSAGE;
            *lppUnk = open_stored_message(storeId, *message);
            return S_OK;
        });
    });
}

// Two object IDs are equal only if type, store and object all match. Two store IDs compare by
// mailbox DN alone, without regard to case, so their store DNs and flags play no part. lpulResult
// must not be null, because it is written first.
HRESULT compare_store_entry_ids(std::span<const BYTE> first, std::span<const BYTE> second, ULONG* lpulResult)
{
    *lpulResult = FALSE;
    auto firstObject = decode_object_entry_id(first), secondObject = decode_object_entry_id(second);
    if (firstObject && secondObject) {
        *lpulResult = firstObject->object_type == secondObject->object_type &&
                              firstObject->store_id == secondObject->store_id &&
                              firstObject->object == secondObject->object
                          ? TRUE
                          : FALSE;
        return S_OK;
    }
    auto firstStore = decode_store_entry_id(first), secondStore = decode_store_entry_id(second);
    if (firstStore && secondStore) {
        *lpulResult = machine::same_name(firstStore->mailbox_dn, secondStore->mailbox_dn) ? TRUE : FALSE;
        return S_OK;
    }
    if ((firstObject || firstStore) && (secondObject || secondStore)) return S_OK;  // a store and an object
    // When either side decodes as neither kind, this error is returned and the result stays FALSE.
    return MAPI_E_UNKNOWN_ENTRYID;
}

}  // namespace simhost::mapi
