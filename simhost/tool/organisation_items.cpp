#include "organisation_items.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// The item at the JSON path that `path` gives (made only for a mistake: most items are right).
class ItemReader {
public:
    ItemReader(const JsonReader& reader, const nlohmann::json& value, const std::function<std::string()>& path)
        : reader_(reader), value_(value), path_(path)
    {
    }

    ItemPart read() const
    {
        if (!value_.is_object()) fail({}, "must be an object");
        for (const auto& [key, value] : value_.items())
            if (std::ranges::find(kKeys, key) == std::end(kKeys)) fail(key, "is not a known key");
        ItemPart item{text("subject"), text("body"), text("message_class"), {}, {}, {}};
        if (item.message_class.empty()) item.message_class = "IPM.Note";
        auto delivered = value_.find("delivered");
        auto age = value_.find("age_days");
        if (delivered != value_.end() && age != value_.end()) fail({}, "gives both \"delivered\" and \"age_days\"; give one");
        if (delivered != value_.end()) {
            if (delivered->is_string()) item.delivered = machine::parse_utc_iso(delivered->get<std::string>());
            if (!item.delivered) fail("delivered", "must be a UTC time like 2024-03-11T23:59:30Z");
        }
        if (age != value_.end()) {
            // Ten thousand years either way keeps every delivery time a file time can hold.
            if (!age->is_number() || !std::isfinite(age->get<double>()) || std::fabs(age->get<double>()) > 3650000.0)
                fail("age_days", "must be a number of days between -3650000 and 3650000");
            item.age_days = age->get<double>();
        }
        if (auto size = value_.find("size"); size != value_.end()) {
            if (!size->is_number_integer() || size->get<int64_t>() < 0 || size->get<int64_t>() > 2147483647)
                fail("size", "must be a whole number of bytes from 0 to 2147483647");
            item.size = size->get<int64_t>();
        }
        return item;
    }

private:
    static constexpr std::string_view kKeys[] = {"subject", "body", "message_class", "delivered", "age_days", "size"};

    [[noreturn]] void fail(std::string_view key, std::string_view problem) const
    {
        reader_.fail(key.empty() ? path_() : child_path(path_(), key), problem);
    }

    std::string text(std::string_view key) const
    {
        auto found = value_.find(key);
        if (found == value_.end()) return {};
        if (!found->is_string()) fail(key, "must be a string");
        return found->get<std::string>();
    }

    const JsonReader& reader_;
    const nlohmann::json& value_;
    const std::function<std::string()>& path_;
};

machine::MessageContent item_content(ItemPart item, clock::TimePoint now)
{
    machine::MessageContent content;
    content.properties.reserve(3);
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

    void take(nlohmann::json element) override
    {
        ItemPart item = ItemReader(reader_, element, elementPath_).read();
        machine::add_message(database_, folderId_, item_content(std::move(item), now_), nextNumber_++);
    }

    machine::Database& database_;
    JsonReader reader_;
    const FolderIds& folderIds_;
    clock::TimePoint now_;
    int64_t nextNumber_;
    int64_t folderId_ = 0;
    const std::function<std::string()> elementPath_ = [this] { return element_path(); };
};

}  // namespace

void write_items(machine::Database& database, std::istream& in, const std::string& file, const FolderIds& folderIds,
                 clock::TimePoint now)
{
    ItemStream stream(database, file, folderIds, now);
    stream.read(in);
}

}  // namespace simhost::tool
