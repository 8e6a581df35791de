#include "organisation_items.h"

#include <algorithm>
#include <cmath>

#include "machine/iso_time.h"
#include "machine/mail_messages.h"
#include "simhost/mapi_store.h"

namespace simhost::tool {
namespace {

constexpr int64_t kFileTimeDay = 864000000000;  // 100 ns units in one day

// What the temporary file holds, in file order: a folder's JSON path, then its items.
constexpr char kFolder = 'F';
constexpr char kItem = 'I';
// Which of an item's optional values follow it.
constexpr uint8_t kDelivered = 1, kAge = 2, kSize = 4;

}  // namespace

OrganisationItems::OrganisationItems(const std::string& file) : reader_(file), spool_(file) {}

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
        return value->get_ptr<const std::string*>();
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
    double age = 0;
    if (item.age_days) {
        // Ten thousand years either way keeps every delivery time a file time can hold.
        if (!item.age_days->is_number() || !std::isfinite(item.age_days->get<double>()) ||
            std::fabs(item.age_days->get<double>()) > 3650000.0)
            fail("age_days", "must be a number of days between -3650000 and 3650000");
        age = item.age_days->get<double>();
        given |= kAge;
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
    if (given & kAge) spool_.put(age);
    if (given & kSize) spool_.put(size);
    members_ = {};
}

void OrganisationItems::write(machine::Database& database, const FolderIds& folderIds, clock::TimePoint now)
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
    int64_t loadTime = machine::to_file_time(now);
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
        if (given & kAge) {
            double age = 0;
            spool_.get(age);
            content.delivery_time = loadTime - std::llround(age * static_cast<double>(kFileTimeDay));
        }
        if (given & kSize) spool_.get(content.size.emplace());
        messages.add(folderId, content, number++);
        if (content.properties.size() == 3) {
            body = std::move(std::get<std::string>(content.properties.back().value));
            content.properties.pop_back();
        }
    }
}

}  // namespace simhost::tool
