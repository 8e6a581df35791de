#include "machine/mail_store.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <string>

#include "machine/directory.h"
#include "machine/mail_messages.h"

namespace simhost::machine {
namespace {

// Messages are ordered by `sort_time` (the delivery time, or the largest integer for a
// message without one) and then by `number`, which also names the message in its entry ID
// and is taken afresh whenever the message arrives in a folder: so an index on (folder,
// sort_time, number) gives a folder's contents in delivery order without reading the rest.
// Every column that refers to a store or a folder has an index: deleting one looks up what
// refers to it (its cascade), which would otherwise read the whole table each time.
constexpr std::string_view kMailSchema = R"sql(
CREATE TABLE IF NOT EXISTS mail_stores (
    id             INTEGER PRIMARY KEY,
    owner_id       INTEGER NOT NULL UNIQUE REFERENCES directory_objects(id) ON DELETE CASCADE,
    server         TEXT NOT NULL,
    root_folder    INTEGER,
    ipm_subtree    INTEGER,
    inbox          INTEGER,
    outbox         INTEGER,
    deleted_items  INTEGER,
    sent_items     INTEGER,
    folder_mask    INTEGER,
    withheld       TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS mail_folders (
    id        INTEGER PRIMARY KEY,
    store_id  INTEGER NOT NULL REFERENCES mail_stores(id) ON DELETE CASCADE,
    parent_id INTEGER REFERENCES mail_folders(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    comment   TEXT
);
CREATE INDEX IF NOT EXISTS mail_folders_by_parent ON mail_folders(parent_id, id);
CREATE INDEX IF NOT EXISTS mail_folders_by_store ON mail_folders(store_id);
CREATE TABLE IF NOT EXISTS mail_messages (
    id            INTEGER PRIMARY KEY,
    folder_id     INTEGER NOT NULL REFERENCES mail_folders(id) ON DELETE CASCADE,
    number        INTEGER NOT NULL UNIQUE,
    sort_time     INTEGER NOT NULL,
    delivery_time INTEGER,
    size          INTEGER,
    flags         INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS mail_messages_by_delivery ON mail_messages(folder_id, sort_time, number);
CREATE INDEX IF NOT EXISTS mail_messages_by_arrival ON mail_messages(folder_id, number);
CREATE TABLE IF NOT EXISTS mail_message_properties (
    message_id INTEGER NOT NULL REFERENCES mail_messages(id) ON DELETE CASCADE,
    tag        INTEGER NOT NULL,
    value,
    PRIMARY KEY (message_id, tag)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS mail_recipients (
    message_id INTEGER NOT NULL REFERENCES mail_messages(id) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    tag        INTEGER NOT NULL,
    value,
    PRIMARY KEY (message_id, position, tag)
) WITHOUT ROWID;
-- A message delivered to many mailboxes keeps its recipients once for all its copies (a
-- mail to 20,000 names would otherwise store 20,000 x 20,000 recipients); the list goes
-- with the last copy that shares it.
CREATE TABLE IF NOT EXISTS mail_shared_recipients (
    list_id  INTEGER NOT NULL,
    position INTEGER NOT NULL,
    tag      INTEGER NOT NULL,
    value,
    PRIMARY KEY (list_id, position, tag)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS mail_recipient_sharers (
    message_id INTEGER PRIMARY KEY REFERENCES mail_messages(id) ON DELETE CASCADE,
    list_id    INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS mail_recipient_sharers_by_list ON mail_recipient_sharers(list_id);
CREATE TRIGGER IF NOT EXISTS mail_shared_recipients_unshared AFTER DELETE ON mail_recipient_sharers
WHEN NOT EXISTS (SELECT 1 FROM mail_recipient_sharers WHERE list_id = OLD.list_id)
BEGIN
    DELETE FROM mail_shared_recipients WHERE list_id = OLD.list_id;
END;
CREATE TABLE IF NOT EXISTS mail_submissions (
    id          INTEGER PRIMARY KEY,
    time        INTEGER NOT NULL,
    sender      TEXT NOT NULL,
    sender_address TEXT NOT NULL,
    subject     TEXT NOT NULL,
    body        TEXT NOT NULL,
    recipients  TEXT NOT NULL,
    attachments TEXT NOT NULL
);
)sql";

constexpr std::string_view kStoreColumns =
    "SELECT id, owner_id, server, root_folder, ipm_subtree, inbox, outbox, deleted_items, sent_items, folder_mask, "
    "withheld FROM mail_stores ";
constexpr std::string_view kFolderColumns = "SELECT id, store_id, parent_id, name, comment FROM mail_folders ";
// The look-ups below join these to their conditions once: a store or folder is looked up
// at nearly every platform call on it.

// Hexadecimal tags between blanks. A store is read at every property call on it: the
// words are cut out by hand rather than through a stream.
std::vector<uint32_t> parse_tags(const std::string& text)
{
    std::vector<uint32_t> tags;
    auto blank = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
    for (auto at = text.begin(); at != text.end();) {
        auto start = std::find_if_not(at, text.end(), blank);
        at = std::find_if(start, text.end(), blank);
        if (start != at) tags.push_back(static_cast<uint32_t>(std::stoul(std::string(start, at), nullptr, 16)));
    }
    return tags;
}

MailStore store_from(const Row& row)
{
    MailStore store;
    store.id = row.integer(0);
    store.owner_id = row.integer(1);
    store.server = row.text(2);
    store.root_folder = row.integer(3);
    store.ipm_subtree = row.optional_integer(4);
    store.inbox = row.optional_integer(5);
    store.outbox = row.optional_integer(6);
    store.deleted_items = row.optional_integer(7);
    store.sent_items = row.optional_integer(8);
    if (auto mask = row.optional_integer(9)) store.folder_mask = static_cast<uint32_t>(*mask);
    store.withheld = parse_tags(row.text(10));
    return store;
}

// The tables, and the index of stored search keys: a contents table reads the key of each
// row it lists, and most messages have none, so the look-up is a seek into this small index
// instead of into all the properties of every message.
const std::string& mail_schema()
{
    static const std::string ddl =
        std::string(kMailSchema) +
        "CREATE INDEX IF NOT EXISTS mail_message_search_keys ON mail_message_properties(message_id, tag, value) "
        "WHERE " +
        search_key_tags() + ";";
    return ddl;
}

MailFolder folder_from(const Row& row)
{
    return {row.integer(0), row.integer(1), row.optional_integer(2), row.text(3), row.optional_text(4)};
}

}  // namespace

void ensure_mail_schema(Database& database)
{
    ensure_directory_schema(database);
    database.ensure_schema("mail", mail_schema());
}

std::optional<int64_t> MailStore::special(SpecialFolder kind) const
{
    switch (kind) {
    case SpecialFolder::ipm_subtree: return ipm_subtree;
    case SpecialFolder::inbox: return inbox;
    case SpecialFolder::outbox: return outbox;
    case SpecialFolder::deleted_items: return deleted_items;
    case SpecialFolder::sent_items: return sent_items;
    }
    return std::nullopt;
}

uint32_t MailStore::valid_folder_mask() const
{
    if (folder_mask) return *folder_mask;
    uint32_t mask = 0;
    if (ipm_subtree) mask |= 0x01;
    if (inbox) mask |= 0x02;
    if (outbox) mask |= 0x04;
    if (deleted_items) mask |= 0x08;
    if (sent_items) mask |= 0x10;
    return mask;
}

bool MailStore::withholds(uint32_t tag) const
{
    return std::ranges::find(withheld, tag) != withheld.end();
}

MailStore add_mail_store(Database& database, int64_t ownerId, std::string_view server)
{
    ensure_mail_schema(database);
    return database.transaction([&] {
        // A mail user has one store: the insert itself finds one already there, so only a
        // refused insert looks for it (a bulk load adds many thousands).
        try {
            database.run("INSERT INTO mail_stores (owner_id, server) VALUES (?, ?)", ownerId, server);
        } catch (const DatabaseError&) {
            if (find_mail_store_of_owner(database, ownerId))
                throw DatabaseError("the mail user " + std::to_string(ownerId) + " has a mailbox already");
            throw;
        }
        int64_t storeId = database.last_insert_id();
        database.run("INSERT INTO mail_folders (store_id, parent_id, name) VALUES (?, NULL, '')", storeId);
        int64_t root = database.last_insert_id();
        MailFolder top = add_folder(database, storeId, root, kTopOfInformationStore);
        database.run("UPDATE mail_stores SET root_folder = ?, ipm_subtree = ? WHERE id = ?", root, top.id, storeId);
        MailStore made;
        made.id = storeId;
        made.owner_id = ownerId;
        made.server = server;
        made.root_folder = root;
        made.ipm_subtree = top.id;
        return made;
    });
}

std::optional<MailStore> find_mail_store(Database& database, int64_t storeId)
{
    ensure_mail_schema(database);
    static const std::string sql = std::string(kStoreColumns) + "WHERE id = ?";
    auto row = database.remembered_query_one(sql, storeId);
    if (!row) return std::nullopt;
    return store_from(*row);
}

std::optional<MailStore> find_mail_store_of_owner(Database& database, int64_t ownerId)
{
    ensure_mail_schema(database);
    static const std::string sql = std::string(kStoreColumns) + "WHERE owner_id = ?";
    auto row = database.query_one(sql, ownerId);
    if (!row) return std::nullopt;
    return store_from(*row);
}

void set_store_settings(Database& database, const MailStore& store)
{
    ensure_mail_schema(database);
    std::string withheld;
    for (uint32_t tag : store.withheld) {
        char word[12];
        std::snprintf(word, sizeof word, "%08X ", tag);
        withheld += word;
    }
    database.run("UPDATE mail_stores SET ipm_subtree = ?, inbox = ?, outbox = ?, deleted_items = ?, sent_items = ?, "
                 "folder_mask = ?, withheld = ? WHERE id = ?",
                 store.ipm_subtree, store.inbox, store.outbox, store.deleted_items, store.sent_items, store.folder_mask,
                 withheld, store.id);
}

void delete_site_mailboxes(Database& database, int64_t siteId)
{
    ensure_mail_schema(database);
    const std::string stores =
        "(SELECT s.id FROM mail_stores s JOIN directory_objects o ON o.id = s.owner_id WHERE o.site_id = ?1)";
    const std::string folders = "(SELECT id FROM mail_folders WHERE store_id IN " + stores + ")";
    const std::string messages = "(SELECT id FROM mail_messages WHERE folder_id IN " + folders + ")";
    // Where references are enforced, a folder's deletion cascades to its subfolders, as deep
    // as they nest, and the database follows a cascade no deeper than its trigger depth: cut
    // the links first, so that each folder goes by itself.
    database.run("UPDATE mail_folders SET parent_id = NULL WHERE parent_id IS NOT NULL AND store_id IN " + stores, siteId);
    database.run("DELETE FROM mail_recipients WHERE message_id IN " + messages, siteId);
    database.run("DELETE FROM mail_recipient_sharers WHERE message_id IN " + messages, siteId);
    database.run("DELETE FROM mail_message_properties WHERE message_id IN " + messages, siteId);
    database.run("DELETE FROM mail_messages WHERE folder_id IN " + folders, siteId);
    database.run("DELETE FROM mail_folders WHERE store_id IN " + stores, siteId);
    database.run("DELETE FROM mail_stores WHERE id IN " + stores, siteId);
}

MailFolder add_folder(Database& database, int64_t storeId, int64_t parentId, std::string_view name,
                      std::optional<std::string_view> comment)
{
    ensure_mail_schema(database);
    database.run("INSERT INTO mail_folders (store_id, parent_id, name, comment) VALUES (?, ?, ?, ?)", storeId, parentId,
                 name, comment);
    return {database.last_insert_id(), storeId, parentId, std::string(name),
            comment ? std::optional<std::string>(*comment) : std::nullopt};
}

std::optional<MailFolder> find_folder(Database& database, int64_t folderId)
{
    ensure_mail_schema(database);
    static const std::string sql = std::string(kFolderColumns) + "WHERE id = ?";
    auto row = database.remembered_query_one(sql, folderId);
    if (!row) return std::nullopt;
    return folder_from(*row);
}

std::vector<MailFolder> child_folders(Database& database, int64_t parentId)
{
    ensure_mail_schema(database);
    std::vector<MailFolder> children;
    static const std::string sql = std::string(kFolderColumns) + "WHERE parent_id = ? ORDER BY id";
    for (const Row& row : database.query(sql, parentId))
        children.push_back(folder_from(row));
    return children;
}

std::optional<MailFolder> find_child_folder(Database& database, int64_t parentId, std::string_view name)
{
    ensure_mail_schema(database);
    static const std::string sql =
        std::string(kFolderColumns) + "WHERE parent_id = ? AND name = ? COLLATE NOCASE ORDER BY id LIMIT 1";
    auto row = database.remembered_query_one(sql, parentId, name);
    if (!row) return std::nullopt;
    return folder_from(*row);
}

}  // namespace simhost::machine
