// The items of an organisation file's folders: each checked as the file streams by and
// kept in a temporary file, not in memory, until the folders they go into are made; then
// written into them in file order. A load holds no more than one item however many the
// file gives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_input.h"
#include "machine/database.h"
#include "organisation_containers.h"
#include "simhost/clock.h"
#include "spool_file.h"

namespace simhost::tool {

class OrganisationItems {
public:
    // The items of the file named `file`, loaded at `now`, against which "age_days" counts.
    OrganisationItems(const std::string& file, clock::TimePoint now);

    // The items that follow go into the folder at JSON path `folderPath`.
    void begin_folder(std::string_view folderPath);
    // A member of the item being read.
    void member(std::string_view key, nlohmann::json&& value);
    // The item read is whole: ToolError naming the file and the item's JSON path (`path`
    // gives it, made only for a mistake) when it is not right, else it is kept.
    void end_item(const std::function<std::string()>& path);
    // ToolError for an item at `path` that is not an object.
    [[noreturn]] void not_an_object(std::string_view path) const;

    // Writes every item kept into its folder (the folder of each path the file gave is in
    // `folderIds`). Inside the caller's transaction.
    void write(machine::Database& database, const FolderIds& folderIds);

private:
    // The members of an item as the file gives them, each checked once the item is whole.
    struct Members {
        std::optional<nlohmann::json> subject;
        std::optional<nlohmann::json> body;
        std::optional<nlohmann::json> message_class;
        std::optional<nlohmann::json> delivered;
        std::optional<nlohmann::json> age_days;
        std::optional<nlohmann::json> size;
        std::optional<std::string> first_unknown;  // the first in key order of those not known
    };

    JsonReader reader_;
    int64_t loadTime_;  // file time
    Members members_;
    SpoolFile spool_;
};

}  // namespace simhost::tool
