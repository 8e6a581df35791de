// The objects of a message store as the MAPI layer hands them out, each with one
// reference for the caller, and the entry-ID calls that a store and its folders share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/mail_messages.h"
#include "simhost/mapi_store.h"

class IExchangeManageStore;

namespace simhost::mapi {

// What CopyMessages needs to know of a destination folder that simhost handed out.
class StoreFolderIdentity {
public:
    virtual int64_t store_id() const = 0;
    virtual int64_t folder_id() const = 0;

protected:
    ~StoreFolderIdentity() = default;
};

// The store `storeId`, opened through `entryId` (its PR_ENTRYID).
IMsgStore* new_message_store(int64_t storeId, std::vector<BYTE> entryId);
IMAPIFolder* new_store_folder(int64_t storeId, int64_t folderId);
// A message of the folder, kept in memory until it is saved.
IMessage* new_unsaved_message(int64_t storeId, int64_t folderId);
// The stored message of the header, found in the caller's read of the machine database,
// its properties read at once in that read.
IMessage* open_stored_message(int64_t storeId, const machine::MessageHeader& header);
// The store administration interface that QueryInterface of a store gives.
IExchangeManageStore* new_exchange_manage_store();
// A table of the folder's messages, read batch by batch.
IMAPITable* new_contents_table(int64_t storeId, int64_t folderId);

// OpenEntry of an entry of the store `storeId` (see IMsgStore::OpenEntry); `call` names
// it in reports and in the record of calls.
HRESULT open_store_entry(std::string_view call, int64_t storeId, ULONG cbEntryID, LPENTRYID lpEntryID,
                         LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk);
// CompareEntryIDs of store objects (see IMsgStore::CompareEntryIDs).
HRESULT compare_store_entry_ids(std::span<const BYTE> first, std::span<const BYTE> second, ULONG* lpulResult);

}  // namespace simhost::mapi
