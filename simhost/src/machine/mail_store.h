// The message stores of the organisation's servers in the machine database: one mailbox
// store per mail user, with its folder tree (a root, "Top of Information Store" below it
// and the folders below that) and the special folders the store names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"

namespace simhost::machine {

// The tables of stores, folders, messages and submitted mail.
void ensure_mail_schema(Database& database);

inline constexpr std::string_view kTopOfInformationStore = "Top of Information Store";

enum class SpecialFolder { ipm_subtree, inbox, outbox, deleted_items, sent_items };

struct MailStore {
    int64_t id = 0;
    int64_t owner_id = 0;  // the mail user's directory object
    std::string server;    // its home server
    int64_t root_folder = 0;
    std::optional<int64_t> ipm_subtree, inbox, outbox, deleted_items, sent_items;
    std::optional<uint32_t> folder_mask;  // set by the organisation file; else from the special folders
    std::vector<uint32_t> withheld;       // store property tags the store does not give

    std::optional<int64_t> special(SpecialFolder kind) const;
    // PR_VALID_FOLDER_MASK: the explicit mask, else a bit for each special folder named.
    uint32_t valid_folder_mask() const;
    bool withholds(uint32_t tag) const;
};

// A new store for the mail user, homed on `server`, with its root and "Top of Information
// Store" (named as the store's IPM subtree); DatabaseError when the user has a store.
MailStore add_mail_store(Database& database, int64_t ownerId, std::string_view server);
std::optional<MailStore> find_mail_store(Database& database, int64_t storeId);
std::optional<MailStore> find_mail_store_of_owner(Database& database, int64_t ownerId);
// Writes the store's special folders (its IPM subtree among them), folder mask and withheld
// properties as `store` gives them.
void set_store_settings(Database& database, const MailStore& store);

struct MailFolder {
    int64_t id = 0;
    int64_t store_id = 0;
    std::optional<int64_t> parent_id;  // none for the root
    std::string name;
    std::optional<std::string> comment;
};

// Deletes the mailboxes of the site's recipients: their stores, folders (however deep they
// nest) and messages with their properties and recipients, a table at a time, so that it
// does not rest on the references' cascades (which a bulk writer turns off).
void delete_site_mailboxes(Database& database, int64_t siteId);

MailFolder add_folder(Database& database, int64_t storeId, int64_t parentId, std::string_view name,
                      std::optional<std::string_view> comment = std::nullopt);
std::optional<MailFolder> find_folder(Database& database, int64_t folderId);
// The direct children in the order they were made.
std::vector<MailFolder> child_folders(Database& database, int64_t parentId);
// The first child of that name, compared without regard to case.
std::optional<MailFolder> find_child_folder(Database& database, int64_t parentId, std::string_view name);

}  // namespace simhost::machine
