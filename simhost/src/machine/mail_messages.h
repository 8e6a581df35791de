// Messages of the mailbox folders in the machine database: their properties and
// recipients, the order a folder lists them in, and the moves, copies and deletions that
// act on many of them in one transaction.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/database.h"
#include "machine/profile_store.h"

namespace simhost::machine {

// A message's header: what a contents table shows without reading its properties.
struct MessageHeader {
    int64_t id = 0;
    int64_t folder_id = 0;
    int64_t number = 0;                   // names it in its entry ID; new whenever it arrives in a folder
    std::optional<int64_t> delivery_time;  // a file time (100 ns units since 1601, UTC)
    std::optional<int64_t> size;
    uint32_t flags = 0;
    // Its search key (see message_search_key), only from a listing asked for it.
    std::optional<Blob> search_key;
};

using RecipientProperties = std::vector<StoredProperty>;

struct MessageContent {
    std::optional<int64_t> delivery_time;
    std::optional<int64_t> size;
    uint32_t flags = 0;
    std::vector<StoredProperty> properties;  // every other property, one per tag
    std::vector<RecipientProperties> recipients;
};

// A new message after those already in the folder.
MessageHeader add_message(Database& database, int64_t folderId, const MessageContent& content);
// The same new message in each of the folders, as a delivery to many mailboxes leaves it:
// the copies share one list of its recipients.
void add_message_copies(Database& database, std::span<const int64_t> folderIds, const MessageContent& content);
// The number the next message to arrive in any folder takes. Inside one transaction a
// caller may read it once and count on from it: no other writer can take one meanwhile.
int64_t next_message_number(Database& database);

// Adds new messages one after another with its statements compiled once and kept, for a
// writer of many (add_message uses one for a single message).
class MessageWriter {
public:
    explicit MessageWriter(Database& database);

    // A new message as add_message makes it, with the number the caller counted from
    // next_message_number.
    MessageHeader add(int64_t folderId, const MessageContent& content, int64_t number);

private:
    Database& database_;
    Statement message_;
    Statement property_;
};
// Writes the content in place of the message's own; its place in the folder stays.
void replace_message_content(Database& database, int64_t messageId, const MessageContent& content);
void set_message_flags(Database& database, int64_t messageId, uint32_t flags);

std::optional<MessageHeader> find_message(Database& database, int64_t messageId);
std::optional<MessageHeader> find_message_by_number(Database& database, int64_t number);
// The message that `number` names, if it is in a folder of the store `storeId`.
std::optional<MessageHeader> find_message_in_store(Database& database, int64_t storeId, int64_t number);
// The message's header, properties and recipients.
std::optional<MessageContent> load_message_content(Database& database, int64_t messageId);
// The same for the message of a header just found (in the same transaction or read).
MessageContent load_message_content(Database& database, const MessageHeader& header);
// The tag of a message's search key: the identity it keeps wherever it moves and that a
// copy takes from its original.
inline constexpr uint32_t kSearchKeyTag = 0x300B0102;
// The condition on a property's `tag` that holds for every type of the search key's
// identifier: the schema's index of stored keys holds the rows it picks, and a read that
// names them by this text reads that small index.
const std::string& search_key_tags();
// The message's search key: the one it was given (a copy keeps its original's), else one
// made from its id, which stays the same when the message moves.
Blob message_search_key(Database& database, int64_t messageId);
// The message's property of that identifier (a message keeps one per identifier).
std::optional<StoredProperty> message_property(Database& database, int64_t messageId, uint16_t propertyId);

enum class MessageOrder {
    arrival,        // the order the messages arrived in the folder
    delivery_time,  // delivery time ascending, then arrival; messages without one last
};
// `limit` messages of the folder from position `offset` of the order, read through the
// folder's index, so the cost follows offset + limit and not the size of the folder. With
// `searchKeys` each header comes with its message's search key, read by the same statement.
std::vector<MessageHeader> folder_messages(Database& database, int64_t folderId, MessageOrder order, int64_t offset,
                                           int64_t limit, bool searchKeys = false);
// The message `position` places before the end of the folder's order (0: the last one),
// found backwards through the folder's index, so the cost follows `position` and not the
// size of the folder; nullopt when the folder holds no more than `position` messages.
std::optional<MessageHeader> folder_message_from_end(Database& database, int64_t folderId, MessageOrder order,
                                                     int64_t position);
// `limit` messages of the folder that follow `last` in the order, found through the index
// from `last` on, so reading a folder batch after batch costs what the rows read cost.
std::vector<MessageHeader> folder_messages_after(Database& database, int64_t folderId, MessageOrder order,
                                                 const MessageHeader& last, int64_t limit, bool searchKeys = false);
// How many messages of the folder come no later than `last` in the order (`last` itself
// counted while it is there): the place after `last`, whatever went before it.
int64_t count_messages_through(Database& database, int64_t folderId, MessageOrder order, const MessageHeader& last);
// The number of messages in the folder, counting no further than `limit`.
int64_t count_messages(Database& database, int64_t folderId,
                       int64_t limit = std::numeric_limits<int64_t>::max());

// Each acts, in one transaction, on the messages of `fromFolder` named by `numbers` and
// skips the numbers that name none of them; they give how many messages were acted on.
// A moved message or a copy arrives in `toFolder` after the messages there, with a new
// number, keeping its delivery time, size, flags, properties, recipients and search key.
std::size_t move_messages(Database& database, int64_t fromFolder, std::span<const int64_t> numbers, int64_t toFolder);
std::size_t copy_messages(Database& database, int64_t fromFolder, std::span<const int64_t> numbers, int64_t toFolder);
std::size_t delete_messages(Database& database, int64_t fromFolder, std::span<const int64_t> numbers);

}  // namespace simhost::machine
