// Writing the containers of an organisation file into the machine's directory and stores.
#include <algorithm>

#include "machine/directory.h"
#include "machine/mail_store.h"
#include "machine/organisation.h"
#include "organisation_containers.h"
#include "simhost/mapi_store.h"

namespace simhost::tool {
namespace {

// Names a default folder and the MailStore field that receives its folder id.
struct DefaultFolder {
    std::string_view name;
    std::optional<int64_t> machine::MailStore::*slot;
};
// "Top of Information Store" is not listed here because it is the store's existing ipm_subtree,
// under which these folders go.
constexpr DefaultFolder kDefaultFolders[] = {
    {"Inbox", &machine::MailStore::inbox},
    {"Outbox", &machine::MailStore::outbox},
    {"Sent Items", &machine::MailStore::sent_items},
    {"Deleted Items", &machine::MailStore::deleted_items},
};

bool is_without(const StorePart& store, std::string_view name)
{
    return std::ranges::any_of(store.without, [&](const std::string& special) { return machine::same_name(special, name); });
}

// Depth first: each folder is added before its children, which need its id as their parent. Each
// folder's JSON path is mapped to its id so its items can find it. The paths come from array
// indices, so they are unique.
void write_folders(machine::Database& database, int64_t storeId, int64_t parentId, const std::vector<FolderPart>& folders,
                   FolderIds& folderIds)
{
    for (const FolderPart& folder : folders) {
        auto made = machine::add_folder(database, storeId, parentId, folder.name);
        folderIds.emplace(folder.path, made.id);
        write_folders(database, storeId, made.id, folder.folders, folderIds);
    }
}

void write_container(machine::Database& database, int64_t siteId, std::optional<int64_t> parentId,
                     const ContainerPart& container, FolderIds& folderIds)
{
    // The container is written first because its recipients and child containers need its id as
    // their parent.
    auto object = machine::add_directory_object(database, siteId, parentId, container.dn, container.name, "container");
    for (const RecipientPart& recipient : container.recipients) {
        auto entry =
            machine::add_directory_object(database, siteId, object.id, recipient.dn, recipient.display_name, recipient.type);
        // A PT_ERROR property of an identifier withholds that value from the address book.
        for (uint32_t tag : recipient.withhold)
            machine::set_object_property(database, entry.id,
                                         {PROP_TAG(PT_ERROR, PROP_ID(tag)), int64_t{MAPI_E_NOT_FOUND}});
        // Only mail users get a store. It is created on the recipient's home server and then
        // filled by write_mailbox.
        if (recipient.type != "mailuser") continue;
        write_mailbox(database, machine::add_mail_store(database, entry.id, recipient.server), recipient.folders,
                      recipient.store, folderIds);
    }
    // Child containers are written after this container's recipients, each nested under this
    // container's id.
    for (const ContainerPart& child : container.containers) write_container(database, siteId, object.id, child, folderIds);
}

}  // namespace

void write_containers(machine::Database& database, int64_t siteId, const std::vector<ContainerPart>& containers,
                      FolderIds& folderIds)
{
    for (const ContainerPart& container : containers)
        write_container(database, siteId, std::nullopt, container, folderIds);
}

void write_mailbox(machine::Database& database, machine::MailStore mailbox, const std::vector<FolderPart>& folders,
                   const StorePart& store, FolderIds& folderIds)
{
    // The store made by add_mail_store must already have an ipm_subtree; every file folder goes
    // under it.
    int64_t top = *mailbox.ipm_subtree;
    write_folders(database, mailbox.id, top, folders, folderIds);
    // Defaults named in "without" are skipped, and their slot is left as add_mail_store set it.
    // Otherwise a top-level file folder of that name becomes the default: for example, a file
    // "Inbox" with subfolders fills the inbox slot, and no second Inbox is made.
    for (const DefaultFolder& special : kDefaultFolders) {
        if (is_without(store, special.name)) continue;
        // The store is new: the folders below its top are the file's.
        auto named = std::ranges::find_if(folders, [&](const FolderPart& folder) { return machine::same_name(folder.name, special.name); });
        mailbox.*special.slot =
            named != folders.end() ? folderIds.at(named->path) : machine::add_folder(database, mailbox.id, top, special.name).id;
    }
    // The subtree id is dropped only after the defaults were placed under it. The folder itself
    // stays; the store just no longer names it.
    if (is_without(store, machine::kTopOfInformationStore)) mailbox.ipm_subtree = std::nullopt;
    mailbox.folder_mask = store.valid_folder_mask;
    mailbox.withheld = store.withhold;
    // All store settings, including the default-folder slots, the mask and the withheld tags, are
    // written once here at the end.
    machine::set_store_settings(database, mailbox);
}

}  // namespace simhost::tool
