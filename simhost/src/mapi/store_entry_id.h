// Entry IDs of the message stores: of a folder or a message (four flag bytes, the store
// provider's UID, a version, the object type, the store and the object), in a long-term
// form that properties give and a short-term form (flag 0x80 in the first byte) that
// table rows give; and of a store itself (the server's store DN, the mailbox DN and the
// flags of CreateStoreEntryID), which OpenMsgStore takes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/mapi_prop.h"

namespace simhost::mapi {

enum class EntryIdForm { long_term, short_term };

struct ObjectEntryId {
    ULONG object_type = 0;  // MAPI_FOLDER or MAPI_MESSAGE
    int64_t store_id = 0;
    int64_t object = 0;  // the folder's id, the message's number
};

// Every object entry ID has this size: one is made for each row of a contents table, in
// place and without an allocation.
using ObjectEntryIdBytes = std::array<BYTE, 4 + 16 + 4 + 4 + 8 + 8>;

ObjectEntryIdBytes encode_object_entry_id(const ObjectEntryId& id, EntryIdForm form = EntryIdForm::long_term);
// Either form; nullopt for any other bytes.
std::optional<ObjectEntryId> decode_object_entry_id(std::span<const BYTE> bytes);

struct StoreEntryId {
    ULONG flags = 0;  // OPENSTORE_* of CreateStoreEntryID
    std::string store_dn;
    std::string mailbox_dn;
};

std::vector<BYTE> encode_store_entry_id(const StoreEntryId& id);
std::optional<StoreEntryId> decode_store_entry_id(std::span<const BYTE> bytes);

// The bytes an entry ID argument names; empty for null or a count of 0.
std::span<const BYTE> entry_id_bytes(ULONG cb, const ENTRYID* lpEntryId);
// A copy in a new MAPI buffer, for calls that hand out an entry ID.
HRESULT copy_entry_id(std::span<const BYTE> bytes, ULONG* lpcb, LPENTRYID* lppEntryId);

}  // namespace simhost::mapi
