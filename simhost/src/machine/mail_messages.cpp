#include "machine/mail_messages.h"

#include <algorithm>
#include <limits>
#include <string>

#include "machine/mail_store.h"

namespace simhost::machine {
namespace {

constexpr int64_t kNoDeliveryTime = std::numeric_limits<int64_t>::max();

constexpr std::string_view kPropertyInsert =
    "INSERT OR REPLACE INTO mail_message_properties (message_id, tag, value) VALUES (?, ?, ?)";

constexpr std::string_view kHeaderColumns =
    "SELECT id, folder_id, number, delivery_time, size, flags FROM mail_messages ";
// The same with a seventh column: the message's stored search key, the first property of
// the key's identifier as message_property finds it, where that holds bytes (else NULL).
const std::string& header_and_key_columns()
{
    static const std::string columns =
        "SELECT id, folder_id, number, delivery_time, size, flags, (SELECT CASE WHEN typeof(value) = 'blob' THEN "
        "value END FROM mail_message_properties WHERE message_id = mail_messages.id AND " +
        search_key_tags() + " LIMIT 1) FROM mail_messages ";
    return columns;
}

// Sixteen bytes, as search keys have: a fixed half and the id, least significant byte first.
// Made for every message of a contents batch without a key of its own: laid out in place,
// with no growth of the buffer on the way.
Blob made_search_key(int64_t messageId)
{
    constexpr std::string_view kFixedHalf = "simhost:";
    Blob key(kFixedHalf.size() + sizeof(uint64_t));
    std::transform(kFixedHalf.begin(), kFixedHalf.end(), key.begin(), [](char ch) { return static_cast<std::byte>(ch); });
    for (std::size_t at = 0; at < sizeof(uint64_t); ++at)
        key[kFixedHalf.size() + at] = static_cast<std::byte>(static_cast<uint64_t>(messageId) >> (8 * at));
    return key;
}

// From a Row or a RowView.
template <typename AnyRow>
MessageHeader header_from(const AnyRow& row)
{
    return {row.integer(0), row.integer(1), row.integer(2), row.optional_integer(3), row.optional_integer(4),
            static_cast<uint32_t>(row.integer(5)), std::nullopt};
}

// The numbers as a JSON array, for a statement to take the whole list as one parameter.
std::string json_list(std::span<const int64_t> numbers)
{
    std::string listed = "[";
    for (int64_t number : numbers) listed += (listed.size() > 1 ? "," : "") + std::to_string(number);
    listed += "]";
    return listed;
}

// A header with the search key of the seventh column, or the one made from its id.
MessageHeader header_and_key_from(const RowView& row)
{
    MessageHeader header = header_from(row);
    if (row.is_null(6)) {
        header.search_key = made_search_key(header.id);
    } else {
        auto stored = row.blob(6);
        header.search_key = Blob(stored.begin(), stored.end());
    }
    return header;
}

// The number the next message to arrive in any folder takes. Inside one transaction a
// caller reads it once and counts on from it: no other writer can take one meanwhile.
int64_t next_number(Database& database)
{
    return database.query_one("SELECT COALESCE(MAX(number), 0) + 1 FROM mail_messages")->integer(0);
}

Database& with_mail_schema(Database& database)
{
    ensure_mail_schema(database);
    return database;
}

// Writes the recipients in order under the id with the statement given (of message_id or
// list_id, position, tag and value).
void write_recipients(Database& database, std::string_view insert, int64_t id,
                      const std::vector<RecipientProperties>& recipients)
{
    auto recipient = database.prepare(insert);
    for (std::size_t position = 0; position < recipients.size(); ++position) {
        for (const StoredProperty& value : recipients[position]) {
            recipient.bind_all(id, position, value.tag, value.value);
            recipient.run();
        }
    }
}

// `property` is the statement that writes one (kPropertyInsert).
void write_properties(Database& database, Statement& property, int64_t messageId, const MessageContent& content)
{
    for (const StoredProperty& value : content.properties) {
        property.bind_all(messageId, value.tag, value.value);
        property.run();
    }
    if (content.recipients.empty()) return;  // most stored messages: items loaded or kept
    write_recipients(database,
                     "INSERT OR REPLACE INTO mail_recipients (message_id, position, tag, value) VALUES (?, ?, ?, ?)",
                     messageId, content.recipients);
}

std::optional<int64_t> message_in_folder(Database& database, int64_t folderId, int64_t number)
{
    auto row = database.query_one("SELECT id FROM mail_messages WHERE number = ? AND folder_id = ?", number, folderId);
    if (!row) return std::nullopt;
    return row->integer(0);
}

enum class Direction { forwards, backwards };

// Headers of the folder (the first parameter) in the order or against it, read through the
// order's index, with their search keys when asked: `condition` narrows the rows, `paging`
// ends the statement, and their parameters follow the folder's.
template <typename... Args>
std::vector<MessageHeader> ordered_headers(Database& database, MessageOrder order, Direction direction, bool searchKeys,
                                           std::string_view condition, std::string_view paging, const Args&... args)
{
    ensure_mail_schema(database);
    bool byDelivery = order == MessageOrder::delivery_time;
    std::string sql(searchKeys ? std::string_view(header_and_key_columns()) : kHeaderColumns);
    sql += byDelivery ? "INDEXED BY mail_messages_by_delivery WHERE folder_id = ? "
                      : "INDEXED BY mail_messages_by_arrival WHERE folder_id = ? ";
    sql += condition;
    if (direction == Direction::forwards) sql += byDelivery ? "ORDER BY sort_time, number " : "ORDER BY number ";
    else sql += byDelivery ? "ORDER BY sort_time DESC, number DESC " : "ORDER BY number DESC ";
    sql += paging;
    // A batch of a contents table comes through here: its rows are read in place.
    std::vector<MessageHeader> headers;
    auto statement = database.prepare(sql);
    statement.bind_all(args...);
    statement.each_row(
        [&](const RowView& row) { headers.push_back(searchKeys ? header_and_key_from(row) : header_from(row)); });
    return headers;
}

}  // namespace

MessageHeader add_message(Database& database, int64_t folderId, const MessageContent& content)
{
    ensure_mail_schema(database);
    return database.transaction([&] { return MessageWriter(database).add(folderId, content, next_number(database)); });
}

void add_message_copies(Database& database, std::span<const int64_t> folderIds, const MessageContent& content)
{
    ensure_mail_schema(database);
    database.transaction([&] {
        MessageContent copy{content.delivery_time, content.size, content.flags, content.properties, {}};
        std::optional<int64_t> list;
        if (!content.recipients.empty() && !folderIds.empty()) {
            list = database.query_one("SELECT COALESCE(MAX(list_id), 0) + 1 FROM mail_shared_recipients")->integer(0);
            write_recipients(database, "INSERT INTO mail_shared_recipients (list_id, position, tag, value) VALUES (?, ?, ?, ?)",
                             *list, content.recipients);
        }
        MessageWriter writer(database);
        auto sharer = database.prepare("INSERT INTO mail_recipient_sharers (message_id, list_id) VALUES (?, ?)");
        int64_t number = next_number(database);
        for (int64_t folderId : folderIds) {
            MessageHeader added = writer.add(folderId, copy, number++);
            if (!list) continue;
            sharer.bind_all(added.id, *list);
            sharer.run();
        }
    });
}

int64_t next_message_number(Database& database)
{
    ensure_mail_schema(database);
    return next_number(database);
}

MessageWriter::MessageWriter(Database& database)
    : database_(with_mail_schema(database)),
      message_(database.prepare("INSERT INTO mail_messages (folder_id, number, sort_time, delivery_time, size, flags) "
                                "VALUES (?, ?, ?, ?, ?, ?)")),
      property_(database.prepare(kPropertyInsert))
{
}

MessageHeader MessageWriter::add(int64_t folderId, const MessageContent& content, int64_t number)
{
    return database_.transaction([&] {
        message_.bind_all(folderId, number, content.delivery_time.value_or(kNoDeliveryTime), content.delivery_time,
                          content.size, content.flags);
        message_.run();
        int64_t id = database_.last_insert_id();
        write_properties(database_, property_, id, content);
        return MessageHeader{id, folderId, number, content.delivery_time, content.size, content.flags, std::nullopt};
    });
}

void replace_message_content(Database& database, int64_t messageId, const MessageContent& content)
{
    ensure_mail_schema(database);
    database.transaction([&] {
        database.run("UPDATE mail_messages SET sort_time = ?, delivery_time = ?, size = ?, flags = ? WHERE id = ?",
                     content.delivery_time.value_or(kNoDeliveryTime), content.delivery_time, content.size,
                     content.flags, messageId);
        database.run("DELETE FROM mail_message_properties WHERE message_id = ?", messageId);
        database.run("DELETE FROM mail_recipients WHERE message_id = ?", messageId);
        database.run("DELETE FROM mail_recipient_sharers WHERE message_id = ?", messageId);
        auto property = database.prepare(kPropertyInsert);
        write_properties(database, property, messageId, content);
    });
}

void set_message_flags(Database& database, int64_t messageId, uint32_t flags)
{
    ensure_mail_schema(database);
    database.run("UPDATE mail_messages SET flags = ? WHERE id = ?", flags, messageId);
}

std::optional<MessageHeader> find_message(Database& database, int64_t messageId)
{
    ensure_mail_schema(database);
    auto row = database.query_one(std::string(kHeaderColumns) + "WHERE id = ?", messageId);
    if (!row) return std::nullopt;
    return header_from(*row);
}

std::optional<MessageHeader> find_message_by_number(Database& database, int64_t number)
{
    ensure_mail_schema(database);
    auto row = database.query_one(std::string(kHeaderColumns) + "WHERE number = ?", number);
    if (!row) return std::nullopt;
    return header_from(*row);
}

std::optional<MessageHeader> find_message_in_store(Database& database, int64_t storeId, int64_t number)
{
    ensure_mail_schema(database);
    static const std::string sql =
        std::string(kHeaderColumns) + "WHERE number = ? AND folder_id IN (SELECT id FROM mail_folders WHERE store_id = ?)";
    auto statement = database.prepare(sql);
    statement.bind_all(number, storeId);
    std::optional<MessageHeader> found;
    statement.each_row([&](const RowView& row) { found = header_from(row); });
    return found;
}

std::optional<MessageContent> load_message_content(Database& database, int64_t messageId)
{
    auto header = find_message(database, messageId);
    if (!header) return std::nullopt;
    return load_message_content(database, *header);
}

MessageContent load_message_content(Database& database, const MessageHeader& header)
{
    int64_t messageId = header.id;
    MessageContent content;
    content.delivery_time = header.delivery_time;
    content.size = header.size;
    content.flags = header.flags;
    // One statement: the properties come first, under position -1, then each recipient's. A
    // message has recipients of its own or shares those of its delivery.
    auto statement = database.prepare(
        "SELECT -1, tag, value FROM mail_message_properties WHERE message_id = ?1 UNION ALL "
        "SELECT position, tag, value FROM mail_recipients WHERE message_id = ?1 UNION ALL "
        "SELECT r.position, r.tag, r.value FROM mail_recipient_sharers s "
        "JOIN mail_shared_recipients r ON r.list_id = s.list_id WHERE s.message_id = ?1 ORDER BY 1, 2");
    statement.bind_all(messageId);
    for (const Row& row : statement.rows()) {
        StoredProperty property{static_cast<uint32_t>(row.integer(1)), row.at(2)};
        int64_t position = row.integer(0);
        if (position < 0) {
            content.properties.push_back(std::move(property));
            continue;
        }
        auto recipient = static_cast<std::size_t>(position);
        if (content.recipients.size() <= recipient) content.recipients.resize(recipient + 1);
        content.recipients[recipient].push_back(std::move(property));
    }
    return content;
}

Blob message_search_key(Database& database, int64_t messageId)
{
    if (auto given = message_property(database, messageId, static_cast<uint16_t>(kSearchKeyTag >> 16))) {
        if (const auto* bytes = std::get_if<Blob>(&given->value)) return *bytes;
    }
    return made_search_key(messageId);
}

const std::string& search_key_tags()
{
    static const std::string condition = "tag >= " + std::to_string(kSearchKeyTag & 0xFFFF0000) +
                                         " AND tag <= " + std::to_string(kSearchKeyTag | 0xFFFF);
    return condition;
}

std::optional<StoredProperty> message_property(Database& database, int64_t messageId, uint16_t propertyId)
{
    ensure_mail_schema(database);
    auto row = database.query_one(
        "SELECT tag, value FROM mail_message_properties WHERE message_id = ? AND tag >= ? AND tag <= ? LIMIT 1",
        messageId, int64_t{propertyId} << 16, (int64_t{propertyId} << 16) | 0xFFFF);
    if (!row) return std::nullopt;
    return StoredProperty{static_cast<uint32_t>(row->integer(0)), row->at(1)};
}

std::vector<MessageHeader> folder_messages(Database& database, int64_t folderId, MessageOrder order, int64_t offset,
                                           int64_t limit, bool searchKeys)
{
    return ordered_headers(database, order, Direction::forwards, searchKeys, "", "LIMIT ? OFFSET ?", folderId, limit,
                           offset);
}

std::optional<MessageHeader> folder_message_from_end(Database& database, int64_t folderId, MessageOrder order,
                                                     int64_t position)
{
    auto headers =
        ordered_headers(database, order, Direction::backwards, false, "", "LIMIT 1 OFFSET ?", folderId, position);
    if (headers.empty()) return std::nullopt;
    return headers.front();
}

std::vector<MessageHeader> folder_messages_after(Database& database, int64_t folderId, MessageOrder order,
                                                 const MessageHeader& last, int64_t limit, bool searchKeys)
{
    // The row value comparison seeks the index to the last row read instead of stepping
    // over every row before it.
    if (order == MessageOrder::delivery_time)
        return ordered_headers(database, order, Direction::forwards, searchKeys, "AND (sort_time, number) > (?, ?) ",
                               "LIMIT ?", folderId, last.delivery_time.value_or(kNoDeliveryTime), last.number, limit);
    return ordered_headers(database, order, Direction::forwards, searchKeys, "AND number > ? ", "LIMIT ?", folderId,
                           last.number, limit);
}

int64_t count_messages_through(Database& database, int64_t folderId, MessageOrder order, const MessageHeader& last)
{
    ensure_mail_schema(database);
    if (order == MessageOrder::delivery_time)
        return database
            .query_one("SELECT COUNT(*) FROM mail_messages INDEXED BY mail_messages_by_delivery "
                       "WHERE folder_id = ? AND (sort_time, number) <= (?, ?)",
                       folderId, last.delivery_time.value_or(kNoDeliveryTime), last.number)
            ->integer(0);
    return database
        .query_one("SELECT COUNT(*) FROM mail_messages INDEXED BY mail_messages_by_arrival WHERE folder_id = ? AND number <= ?",
                   folderId, last.number)
        ->integer(0);
}

int64_t count_messages(Database& database, int64_t folderId, int64_t limit)
{
    ensure_mail_schema(database);
    return database
        .query_one("SELECT COUNT(*) FROM (SELECT 1 FROM mail_messages WHERE folder_id = ? LIMIT ?)", folderId, limit)
        ->integer(0);
}

std::size_t move_messages(Database& database, int64_t fromFolder, std::span<const int64_t> numbers, int64_t toFolder)
{
    ensure_mail_schema(database);
    // One statement for the whole list, as a list is moved message by message: each message
    // of the folder the list names takes the next number in the order of its first place
    // in the list; a number named again, or not in the folder, moves nothing.
    std::string listed = json_list(numbers);
    return database.transaction([&] {
        int64_t next = next_number(database);
        database.run("UPDATE mail_messages SET folder_id = ?, number = ? + listed.rank FROM ("
                     "SELECT m.id, row_number() OVER (ORDER BY MIN(l.key)) - 1 AS rank "
                     "FROM json_each(?) l JOIN mail_messages m ON m.number = l.value AND m.folder_id = ? "
                     "GROUP BY m.id) listed WHERE mail_messages.id = listed.id",
                     toFolder, next, listed, fromFolder);
        return static_cast<std::size_t>(database.changes());
    });
}

std::size_t copy_messages(Database& database, int64_t fromFolder, std::span<const int64_t> numbers, int64_t toFolder)
{
    ensure_mail_schema(database);
    return database.transaction([&] {
        std::size_t copied = 0;
        int64_t next = next_number(database);
        for (int64_t number : numbers) {
            auto id = message_in_folder(database, fromFolder, number);
            if (!id) continue;
            database.run("INSERT INTO mail_messages (folder_id, number, sort_time, delivery_time, size, flags) "
                         "SELECT ?, ?, sort_time, delivery_time, size, flags FROM mail_messages WHERE id = ?",
                         toFolder, next++, *id);
            int64_t copy = database.last_insert_id();
            database.run("INSERT INTO mail_message_properties (message_id, tag, value) "
                         "SELECT ?, tag, value FROM mail_message_properties WHERE message_id = ?",
                         copy, *id);
            database.run("INSERT INTO mail_recipients (message_id, position, tag, value) "
                         "SELECT ?, position, tag, value FROM mail_recipients WHERE message_id = ?",
                         copy, *id);
            database.run("INSERT INTO mail_recipient_sharers (message_id, list_id) "
                         "SELECT ?, list_id FROM mail_recipient_sharers WHERE message_id = ?",
                         copy, *id);
            // An original without a key of its own goes by the one made from its id.
            database.run("INSERT OR IGNORE INTO mail_message_properties (message_id, tag, value) VALUES (?, ?, ?)", copy,
                         int64_t{kSearchKeyTag}, made_search_key(*id));
            ++copied;
        }
        return copied;
    });
}

std::size_t delete_messages(Database& database, int64_t fromFolder, std::span<const int64_t> numbers)
{
    ensure_mail_schema(database);
    // One statement for the whole list: a deletion's references to the message's rows make
    // SQLite gather them in temporary tables, once a statement rather than once a number.
    // A number named again, or not in the folder, deletes nothing.
    std::string listed = json_list(numbers);
    return database.transaction([&] {
        database.run("DELETE FROM mail_messages WHERE folder_id = ? AND number IN (SELECT value FROM json_each(?))",
                     fromFolder, listed);
        return static_cast<std::size_t>(database.changes());
    });
}

}  // namespace simhost::machine
