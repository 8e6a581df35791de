#include "organisation_items.h"

#include <cmath>
#include <optional>

#include "json_stream.h"
#include "machine/iso_time.h"
#include "machine/mail_messages.h"
#include "simhost/mapi_store.h"

namespace simhost::tool {
namespace {

constexpr int64_t kFileTimeDay = 864000000000;  // 100 ns units in one day
// The objects and arrays around a folder of the file: an array and an object for each level
// of containers and of folders, the recipients' array, the recipient and the top.
constexpr std::size_t kDeepestFolder = 4 * kMaxNesting + 4;

struct ItemPart {
    std::string subject;
    std::string body;
    std::string message_class;
    std::optional<clock::TimePoint> delivered;  // from "delivered"
    std::optional<double> age_days;             // from "age_days", against the clock at load
    std::optional<int64_t> size;
};

std::string text_at(const JsonReader& reader, const nlohmann::json& parent, std::string_view key, std::string_view path)
{
    auto found = parent.find(std::string(key));
    if (found == parent.end()) return {};
    if (!found->is_string()) reader.fail(child_path(path, key), "must be a string");
    return found->get<std::string>();
}

ItemPart read_item(const JsonReader& reader, const nlohmann::json& value, const std::string& path)
{
    reader.object(value, path);
    reader.only_keys(value, {"subject", "body", "message_class", "delivered", "age_days", "size"}, path);
    ItemPart item{text_at(reader, value, "subject", path), text_at(reader, value, "body", path),
                  text_at(reader, value, "message_class", path), {}, {}, {}};
    if (item.message_class.empty()) item.message_class = "IPM.Note";
    auto delivered = value.find("delivered");
    auto age = value.find("age_days");
    if (delivered != value.end() && age != value.end())
        reader.fail(path, "gives both \"delivered\" and \"age_days\"; give one");
    if (delivered != value.end()) {
        std::string at = child_path(path, "delivered");
        if (!delivered->is_string()) reader.fail(at, "must be a UTC time like 2024-03-11T23:59:30Z");
        item.delivered = machine::parse_utc_iso(delivered->get<std::string>());
        if (!item.delivered) reader.fail(at, "must be a UTC time like 2024-03-11T23:59:30Z");
    }
    if (age != value.end()) {
        std::string at = child_path(path, "age_days");
        // Ten thousand years either way keeps every delivery time a file time can hold.
        if (!age->is_number() || !std::isfinite(age->get<double>()) || std::fabs(age->get<double>()) > 3650000.0)
            reader.fail(at, "must be a number of days between -3650000 and 3650000");
        item.age_days = age->get<double>();
    }
    if (auto size = value.find("size"); size != value.end()) {
        if (!size->is_number_integer() || size->get<int64_t>() < 0 || size->get<int64_t>() > 2147483647)
            reader.fail(child_path(path, "size"), "must be a whole number of bytes from 0 to 2147483647");
        item.size = size->get<int64_t>();
    }
    return item;
}

machine::MessageContent item_content(ItemPart item, clock::TimePoint now)
{
    machine::MessageContent content;
    if (item.delivered) content.delivery_time = machine::to_file_time(*item.delivered);
    if (item.age_days)
        content.delivery_time = machine::to_file_time(now) - std::llround(*item.age_days * static_cast<double>(kFileTimeDay));
    content.size = item.size;
    content.flags = MSGFLAG_READ;
    content.properties.push_back({PR_MESSAGE_CLASS, std::move(item.message_class)});
    content.properties.push_back({PR_SUBJECT, std::move(item.subject)});
    if (!item.body.empty()) content.properties.push_back({PR_BODY, std::move(item.body)});
    return content;
}

// Builds each item of a folder of the file, and nothing else.
class ItemStream final : public JsonStream {
public:
    ItemStream(machine::Database& database, const std::string& file, const FolderIds& folderIds, clock::TimePoint now)
        : JsonStream(file, false),
          database_(database),
          reader_(file),
          folderIds_(folderIds),
          now_(now),
          // The load's transaction holds the write lock: no other writer takes a number meanwhile.
          nextNumber_(machine::next_message_number(database))
    {
    }

private:
    ArrayElements elements_of(std::string_view key, bool building) override
    {
        if (building) return ArrayElements::keep;  // inside an item
        if (key != "items" || depth() > kDeepestFolder) return ArrayElements::skip;
        auto folder = folderIds_.find(path());
        if (folder == folderIds_.end()) return ArrayElements::skip;
        folderId_ = folder->second;
        return ArrayElements::hand_over;
    }

    void take(nlohmann::json element, const std::string& path) override
    {
        machine::add_message(database_, folderId_, item_content(read_item(reader_, element, path), now_), nextNumber_++);
    }

    machine::Database& database_;
    JsonReader reader_;
    const FolderIds& folderIds_;
    clock::TimePoint now_;
    int64_t nextNumber_;
    int64_t folderId_ = 0;
};

}  // namespace

void write_items(machine::Database& database, std::istream& in, const std::string& file, const FolderIds& folderIds,
                 clock::TimePoint now)
{
    ItemStream stream(database, file, folderIds, now);
    stream.read(in);
}

}  // namespace simhost::tool
