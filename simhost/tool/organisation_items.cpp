#include "organisation_items.h"

#include <algorithm>
#include <cmath>

#include "machine/iso_time.h"
#include "machine/mail_messages.h"
#include "simhost/mapi_store.h"

namespace simhost::tool {
namespace {

constexpr int64_t kFileTimeDay = 864000000000;  // 100 ns units in one day
constexpr double kFileTimeLimit = 0x1p63;         // the first file time past the last one
constexpr std::size_t kLargestText = 16 * 1024 * 1024;

// What the temporary file holds, in file order: a folder's JSON path, then its items.
constexpr char kFolder = 'F';
constexpr char kItem = 'I';
// Which of an item's optional values follow it.
constexpr uint8_t kDelivered = 1, kSize = 4;

}  // namespace

OrganisationItems::OrganisationItems(const std::string& file, clock::TimePoint now)
    : reader_(file), loadTime_(machine::to_file_time(now)), spool_(file)
{
}

void OrganisationItems::begin_folder(std::string_view folderPath)
{
    spool_.put(kFolder);
    spool_.put_text(folderPath);
}

void OrganisationItems::member(std::string_view key, nlohmann::json&& value)
{
    using Slot = std::optional<nlohmann::json> Members::*;
    static constexpr std::pair<std::string_view, Slot> kKnown[] = {
        {"subject", &Members::subject},     {"body", &Members::body},         {"message_class", &Members::message_class},
        {"delivered", &Members::delivered}, {"age_days", &Members::age_days}, {"size", &Members::size},
    };
    auto known = std::ranges::find(kKnown, key, &std::pair<std::string_view, Slot>::first);
    if (known != std::end(kKnown)) (members_.*known->second).emplace(std::move(value));
    else if (!members_.first_unknown || key < *members_.first_unknown) members_.first_unknown = std::string(key);
}

void OrganisationItems::not_an_object(std::string_view path) const
{
    reader_.fail(path, "must be an object");
}

void OrganisationItems::end_item(const std::function<std::string()>& path)
{
    const Members& item = members_;
    auto fail = [&](std::string_view key, std::string_view problem) {
        reader_.fail(key.empty() ? path() : child_path(path(), key), problem);
    };
    if (item.first_unknown) fail(*item.first_unknown, "is not a known key");
    auto text = [&](std::string_view key, const std::optional<nlohmann::json>& value) -> const std::string* {
        if (!value) return nullptr;
        if (!value->is_string()) fail(key, "must be a string");
        const auto* text = value->get_ptr<const std::string*>();
        // A store's text ends at its first NUL, and SQLite refuses a value near a gigabyte only
        // after the load has spent minutes and several times the value in memory.
        if (text->find('\0') != std::string::npos) fail(key, "must not hold a NUL character");
        if (text->size() > kLargestText)
            fail(key, "is " + std::to_string(text->size()) + " bytes long; at most " + std::to_string(kLargestText) +
                          " are kept");
        return text;
    };
    const std::string* subject = text("subject", item.subject);
    const std::string* body = text("body", item.body);
    const std::string* messageClass = text("message_class", item.message_class);
    if (item.delivered && item.age_days) fail({}, "gives both \"delivered\" and \"age_days\"; give one");
    uint8_t given = 0;
    int64_t delivered = 0;
    if (item.delivered) {
        std::optional<clock::TimePoint> time;
        if (item.delivered->is_string()) time = machine::parse_utc_iso(item.delivered->get<std::string>());
        if (!time) fail("delivered", "must be a UTC time like 2024-03-11T23:59:30Z");
        delivered = machine::to_file_time(*time);
        given |= kDelivered;
    }
    if (item.age_days) {
        if (!item.age_days->is_number() || !std::isfinite(item.age_days->get<double>()))
            fail("age_days", "must be a number of days");
        // Worked out in floating point so that no age, however large, wraps the time around.
        double time = static_cast<double>(loadTime_) - item.age_days->get<double>() * static_cast<double>(kFileTimeDay);
        if (!(time >= 0 && time < kFileTimeLimit))
            fail("age_days", "puts the delivery time outside 1601-01-01 to 30828-09-14, the times a file time holds");
        delivered = std::llround(time);
        given |= kDelivered;
    }
    int64_t size = 0;
    if (item.size) {
        if (!item.size->is_number_integer() || item.size->get<int64_t>() < 0 || item.size->get<int64_t>() > 2147483647)
            fail("size", "must be a whole number of bytes from 0 to 2147483647");
        size = item.size->get<int64_t>();
        given |= kSize;
    }

    spool_.put(kItem);
    for (const std::string* value : {messageClass, subject, body}) spool_.put_text(value != nullptr ? *value : std::string_view());
    spool_.put(given);
    if (given & kDelivered) spool_.put(delivered);
    if (given & kSize) spool_.put(size);
    members_ = {};
}

void OrganisationItems::write(machine::Database& database, const FolderIds& folderIds)
{
    spool_.rewind();
    // The load's transaction holds the write lock: no other writer takes a number meanwhile.
    int64_t number = machine::next_message_number(database);
    machine::MessageWriter messages(database);
    int64_t folderId = 0;
    std::string path, body;
    // One content for every item, its texts read into their places: an item costs no allocation.
    machine::MessageContent content;
    content.flags = MSGFLAG_READ;
    content.properties = {{PR_MESSAGE_CLASS, std::string()}, {PR_SUBJECT, std::string()}};
    char kind = 0;
    while (spool_.get(kind)) {
        if (kind == kFolder) {
            spool_.get_text(path);
            // Items were kept only inside the "folders" of the file, each of which is made
            // once the file is read right.
            folderId = folderIds.at(path);
            continue;
        }
        auto& messageClass = std::get<std::string>(content.properties[0].value);
        spool_.get_text(messageClass);
        if (messageClass.empty()) messageClass = "IPM.Note";
        spool_.get_text(std::get<std::string>(content.properties[1].value));
        spool_.get_text(body);
        if (!body.empty()) content.properties.push_back({PR_BODY, std::move(body)});
        uint8_t given = 0;
        spool_.get(given);
        content.delivery_time.reset();
        content.size.reset();
        if (given & kDelivered) spool_.get(content.delivery_time.emplace());
        if (given & kSize) spool_.get(content.size.emplace());
        messages.add(folderId, content, number++);
        if (content.properties.size() == 3) {
            body = std::move(std::get<std::string>(content.properties.back().value));
            content.properties.pop_back();
        }
    }
}

}  // namespace simhost::tool
