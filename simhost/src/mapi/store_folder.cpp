// IMAPIFolder over a folder of a mailbox store.
#include "common/utf16.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "mapi/prop_object.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"

namespace simhost::mapi {
namespace {

// Text for the recorded call: the number of entries, or "no list" for null.
std::string list_text(const ENTRYLIST* list)
{
    return list == nullptr ? "no list" : std::to_string(list->cValues) + " entries";
}

// The folder object that new_store_folder hands out. It keeps only the store and folder ids, so
// each call reads the folder again from the thread's database and reports MAPI_E_OBJECT_DELETED
// once it is gone. StoreFolderIdentity lets CopyMessages recognise a destination of this same
// provider through dynamic_cast.
class StoreFolder final : public PropObject<IMAPIFolder>, public StoreFolderIdentity {
public:
    StoreFolder(int64_t storeId, int64_t folderId) : PropObject("IMAPIFolder"), storeId_(storeId), folderId_(folderId) {}

    int64_t store_id() const override { return storeId_; }
    int64_t folder_id() const override { return folderId_; }

    // See simhost/mapi_store.h for the contracts.
    HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        // Every method takes the same order: record, check the out pointer, clear it, refuse the
        // unbuilt flags, give any injected failure, and only then reach the database.
        record_call("IMAPIFolder::GetContentsTable", ulFlags);
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        if ((ulFlags & MAPI_ASSOCIATED) != 0) return not_built("IMAPIFolder::GetContentsTable of associated messages");
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMAPIFolder::GetContentsTable with MAPI_UNICODE");
        if (auto failure = injected_failure("IMAPIFolder::GetContentsTable")) return *failure;
        return machine_call("IMAPIFolder::GetContentsTable", [&]() -> HRESULT {
            // Only the folder's existence is checked here; new_contents_table is given just the
            // two ids.
            if (!machine::find_folder(machine::thread_database(), folderId_)) return MAPI_E_OBJECT_DELETED;
            *lppTable = new_contents_table(storeId_, folderId_);
            return S_OK;
        });
    }

    HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        record_call("IMAPIFolder::GetHierarchyTable", ulFlags);
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        if ((ulFlags & CONVENIENT_DEPTH) != 0) return not_built("IMAPIFolder::GetHierarchyTable with CONVENIENT_DEPTH");
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMAPIFolder::GetHierarchyTable with MAPI_UNICODE");
        if (auto failure = injected_failure("IMAPIFolder::GetHierarchyTable")) return *failure;
        return machine_read("IMAPIFolder::GetHierarchyTable", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            // A deleted folder gives MAPI_E_OBJECT_DELETED, not an empty table.
            if (!machine::find_folder(database, folderId_)) return MAPI_E_OBJECT_DELETED;
            PropertyArena arena;
            std::vector<std::vector<SPropValue>> rows;
            for (const auto& child : machine::child_folders(database, folderId_)) {
                // Rows carry the short-term entry ID, as table rows do. The parent ID is the
                // long-term form, the same bytes this folder gives as PR_ENTRYID in
                // own_properties.
                std::vector<SPropValue> row{
                    binary_value(PR_ENTRYID,
                                 encode_object_entry_id({MAPI_FOLDER, storeId_, child.id}, EntryIdForm::short_term), arena),
                    string_value(PR_DISPLAY_NAME, child.name, arena),
                    long_value(PR_OBJECT_TYPE, MAPI_FOLDER),
                    long_value(PR_FOLDER_TYPE, FOLDER_GENERIC),
                    binary_value(PR_PARENT_ENTRYID, encode_object_entry_id({MAPI_FOLDER, storeId_, folderId_}), arena),
                };
                // PR_COMMENT is added only for a child that has one, so rows differ in length.
                // columns names four of the tags; PR_PARENT_ENTRYID and PR_COMMENT are passed in
                // the rows outside it.
                if (child.comment) row.push_back(string_value(PR_COMMENT, *child.comment, arena));
                rows.push_back(std::move(row));
            }
            static constexpr ULONG columns[] = {PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_FOLDER_TYPE};
            *lppTable = new_memory_table(rows, columns);
            return S_OK;
        });
    }

    // The same resolution as the store's OpenEntry, so a folder can open any folder or message of
    // its store, not only its own contents.
    HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                      LPUNKNOWN* lppUnk) override
    {
        return open_store_entry("IMAPIFolder::OpenEntry", storeId_, cbEntryID, lpEntryID, lpInterface, ulFlags,
                                lpulObjType, lppUnk);
    }

    // The search, status, read-flag and folder-copy calls below are reported as not built and
    // record nothing of their own.
    HRESULT SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG) override
    {
        return not_built("IMAPIFolder::SetSearchCriteria");
    }
    HRESULT GetSearchCriteria(ULONG, LPSRestriction*, LPENTRYLIST*, ULONG*) override
    {
        return not_built("IMAPIFolder::GetSearchCriteria");
    }

    HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) override
    {
        record_call("IMAPIFolder::CreateMessage", ulFlags);
        if (lppMessage == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppMessage = nullptr;
        if ((ulFlags & MAPI_ASSOCIATED) != 0) return not_built("IMAPIFolder::CreateMessage of an associated message");
        if (!offered(lpInterface, {IID_IMessage, IID_IMAPIProp, IID_IUnknown})) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (auto failure = injected_failure("IMAPIFolder::CreateMessage")) return *failure;
        return machine_call("IMAPIFolder::CreateMessage", [&]() -> HRESULT {
            if (!machine::find_folder(machine::thread_database(), folderId_)) return MAPI_E_OBJECT_DELETED;
            *lppMessage = new_unsaved_message(storeId_, folderId_);
            return S_OK;
        });
    }

    HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder, ULONG_PTR,
                         LPMAPIPROGRESS, ULONG ulFlags) override
    {
        record_call("IMAPIFolder::CopyMessages", ulFlags, list_text(lpMsgList));
        if (lpMsgList == nullptr || lpDestFolder == nullptr) return MAPI_E_INVALID_PARAMETER;
        if ((ulFlags & MESSAGE_DIALOG) != 0) return not_built("IMAPIFolder::CopyMessages with MESSAGE_DIALOG");
        if (!offered(lpInterface, {IID_IMAPIFolder})) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        // lpDestFolder is taken to be an IMAPIFolder. A folder of another provider fails the
        // dynamic_cast and is reported as not built, not as invalid.
        auto* destination = dynamic_cast<StoreFolderIdentity*>(static_cast<IMAPIFolder*>(lpDestFolder));
        if (destination == nullptr) return not_built("IMAPIFolder::CopyMessages to a folder of another provider");
        if (auto failure = injected_failure("IMAPIFolder::CopyMessages")) return *failure;
        return machine_call("IMAPIFolder::CopyMessages", [&]() -> HRESULT {
            // The entry IDs are decoded before the transaction; a deleted folder still gives
            // OBJECT_DELETED, not a partial result.
            auto numbers = message_numbers(*lpMsgList);
            auto& database = machine::thread_database();
            // The folders are looked up in the move's own transaction: no read of its own
            // for each, and neither can go between the look-up and the move.
            return database.transaction([&]() -> HRESULT {
                if (!machine::find_folder(database, folderId_)) return MAPI_E_OBJECT_DELETED;
                // A missing destination is NOT_FOUND, and a missing source is OBJECT_DELETED.
                if (!machine::find_folder(database, destination->folder_id())) return MAPI_E_NOT_FOUND;
                // MESSAGE_MOVE chooses a move over a copy; done is the count the machine layer
                // reports moved or copied.
                std::size_t done = (ulFlags & MESSAGE_MOVE) != 0
                                       ? machine::move_messages(database, folderId_, numbers, destination->folder_id())
                                       : machine::copy_messages(database, folderId_, numbers, destination->folder_id());
                // Skipped entries make this partial. For example, 3 entries of which one is a
                // folder's ID give 2 numbers, so done is at most 2 and the result is
                // MAPI_W_PARTIAL_COMPLETION. An empty list gives 0 == 0 and S_OK.
                return done == lpMsgList->cValues ? S_OK : MAPI_W_PARTIAL_COMPLETION;
            });
        });
    }

    HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR, LPMAPIPROGRESS, ULONG ulFlags) override
    {
        record_call("IMAPIFolder::DeleteMessages", ulFlags, list_text(lpMsgList));
        if (lpMsgList == nullptr) return MAPI_E_INVALID_PARAMETER;
        if ((ulFlags & MESSAGE_DIALOG) != 0) return not_built("IMAPIFolder::DeleteMessages with MESSAGE_DIALOG");
        if (auto failure = injected_failure("IMAPIFolder::DeleteMessages")) return *failure;
        return machine_call("IMAPIFolder::DeleteMessages", [&]() -> HRESULT {
            // Entries of other stores or of folders are dropped here, which turns into a partial
            // completion below.
            auto numbers = message_numbers(*lpMsgList);
            auto& database = machine::thread_database();
            return database.transaction([&]() -> HRESULT {
                if (!machine::find_folder(database, folderId_)) return MAPI_E_OBJECT_DELETED;
                std::size_t done = machine::delete_messages(database, folderId_, numbers);
                return done == lpMsgList->cValues ? S_OK : MAPI_W_PARTIAL_COMPLETION;
            });
        });
    }

    HRESULT CreateFolder(ULONG ulFolderType, LPSTR lpszFolderName, LPSTR lpszFolderComment, LPCIID lpInterface,
                         ULONG ulFlags, LPMAPIFOLDER* lppFolder) override
    {
        // A null name is recorded as empty, then refused below.
        record_call("IMAPIFolder::CreateFolder", ulFlags, lpszFolderName != nullptr ? lpszFolderName : "");
        if (lppFolder == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppFolder = nullptr;
        if (ulFolderType == FOLDER_SEARCH) return not_built("IMAPIFolder::CreateFolder of a search folder");
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMAPIFolder::CreateFolder with MAPI_UNICODE");
        // FOLDER_SEARCH has already been reported as not built, so any type other than generic
        // fails as invalid. So does a null or empty name.
        if (ulFolderType != FOLDER_GENERIC || lpszFolderName == nullptr || *lpszFolderName == '\0')
            return MAPI_E_INVALID_PARAMETER;
        // With MAPI_UNICODE refused above, the name and comment are ANSI strings.
        if (!offered(lpInterface, {IID_IMAPIFolder, IID_IMAPIContainer, IID_IMAPIProp, IID_IUnknown}))
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (auto failure = injected_failure("IMAPIFolder::CreateFolder")) return *failure;
        return machine_call("IMAPIFolder::CreateFolder", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            // The name is converted once and used for both look-ups and for the new folder.
            std::string name = utf8_from_ansi(lpszFolderName);
            // Opening a folder that is there writes nothing, so it is looked for without the
            // write lock first. A subfolder is there only while its parent is (a folder's
            // deletion takes its subfolders).
            if ((ulFlags & OPEN_IF_EXISTS) != 0) {
                if (auto existing = machine::find_child_folder(database, folderId_, name)) {
                    *lppFolder = new_store_folder(storeId_, existing->id);
                    return S_OK;
                }
            }
            return database.transaction([&]() -> HRESULT {
                if (!machine::find_folder(database, folderId_)) return MAPI_E_OBJECT_DELETED;
                int64_t folder = 0;
                // Looked up again inside the transaction, because a folder of this name may have
                // been added since the first look-up. Without OPEN_IF_EXISTS it becomes a
                // collision; with it, the folder is opened.
                if (auto existing = machine::find_child_folder(database, folderId_, name)) {
                    if ((ulFlags & OPEN_IF_EXISTS) == 0) return MAPI_E_COLLISION;
                    folder = existing->id;
                } else {
                    std::optional<std::string> comment;
                    // A null comment leaves the folder without one, so own_properties leaves
                    // PR_COMMENT out for it.
                    if (lpszFolderComment != nullptr) comment = utf8_from_ansi(lpszFolderComment);
                    folder = machine::add_folder(database, storeId_, folderId_, name, comment).id;
                }
                *lppFolder = new_store_folder(storeId_, folder);
                return S_OK;
            });
        });
    }

    HRESULT CopyFolder(ULONG, LPENTRYID, LPCIID, LPVOID, LPSTR, ULONG_PTR, LPMAPIPROGRESS, ULONG) override
    {
        return not_built("IMAPIFolder::CopyFolder");
    }
    HRESULT DeleteFolder(ULONG, LPENTRYID, ULONG_PTR, LPMAPIPROGRESS, ULONG) override
    {
        return not_built("IMAPIFolder::DeleteFolder");
    }
    HRESULT SetReadFlags(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG) override
    {
        return not_built("IMAPIFolder::SetReadFlags");
    }
    HRESULT GetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG*) override { return not_built("IMAPIFolder::GetMessageStatus"); }
    HRESULT SetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG, ULONG*) override
    {
        return not_built("IMAPIFolder::SetMessageStatus");
    }
    HRESULT SaveContentsSort(LPSSortOrderSet, ULONG) override { return not_built("IMAPIFolder::SaveContentsSort"); }
    HRESULT EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG) override { return not_built("IMAPIFolder::EmptyFolder"); }

protected:
    // Gives nullopt once the folder is gone; the values come from one look-up of its row.
    std::optional<std::vector<SPropValue>> own_properties(machine::Database& database, PropertyArena& arena,
                                                          const SPropTagArray* asked) override
    {
        auto folder = machine::find_folder(database, folderId_);
        if (!folder) return std::nullopt;
        // The root has no parent. Its PR_PARENT_ENTRYID names the root itself, and its type is
        // FOLDER_ROOT, not generic.
        std::vector<SPropValue> values{
            binary_value(PR_ENTRYID, encode_object_entry_id({MAPI_FOLDER, storeId_, folderId_}), arena),
            binary_value(PR_PARENT_ENTRYID,
                         encode_object_entry_id({MAPI_FOLDER, storeId_, folder->parent_id.value_or(folderId_)}), arena),
            string_value(PR_DISPLAY_NAME, folder->name, arena),
            long_value(PR_OBJECT_TYPE, MAPI_FOLDER),
            long_value(PR_FOLDER_TYPE, folder->parent_id ? FOLDER_GENERIC : FOLDER_ROOT),
        };
        // Listing the children and counting the messages read more than the folder's own
        // row: only when asked, so reading a name stays cheap.
        if (asks_for(asked, PR_SUBFOLDERS))
            values.push_back(boolean_value(PR_SUBFOLDERS, !machine::child_folders(database, folderId_).empty()));
        if (asks_for(asked, PR_CONTENT_COUNT))
            values.push_back(long_value(PR_CONTENT_COUNT, static_cast<ULONG>(machine::count_messages(database, folderId_))));
        // Given whether asked or not, since it comes from the row already read.
        if (folder->comment) values.push_back(string_value(PR_COMMENT, *folder->comment, arena));
        return values;
    }

private:
    std::span<const IID> interface_ids() const override
    {
        // The interfaces QueryInterface and the property calls treat as this object's.
        static constexpr IID ids[] = {IID_IMAPIProp, IID_IMAPIContainer, IID_IMAPIFolder};
        return ids;
    }

    // The numbers of the list's entries that are message entry IDs of this store; any
    // other entry stays out, so the move or deletion reports a partial completion.
    std::vector<int64_t> message_numbers(const ENTRYLIST& list) const
    {
        std::vector<int64_t> numbers;
        for (ULONG index = 0; index < list.cValues; ++index) {
            // An entry with a null lpb is read as zero bytes, which fail to decode and so stay
            // out.
            auto id = decode_object_entry_id(
                {reinterpret_cast<const BYTE*>(list.lpbin[index].lpb), list.lpbin[index].lpb ? list.lpbin[index].cb : 0});
            // Duplicates are kept, so one message listed twice is handed on twice.
            if (id && id->object_type == MAPI_MESSAGE && id->store_id == storeId_) numbers.push_back(id->object);
        }
        return numbers;
    }

    const int64_t storeId_;
    const int64_t folderId_;
};

}  // namespace

// Each call makes a new object, even for a folder that is already open.
IMAPIFolder* new_store_folder(int64_t storeId, int64_t folderId)
{
    return make_object<StoreFolder>(storeId, folderId);
}

}  // namespace simhost::mapi
