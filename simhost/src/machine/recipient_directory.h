// The directory as the address book and mail delivery read it: the organisations and
// sites, the containers of a site as they nest, the recipients in each, and recipients
// found by display name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"
#include "machine/directory.h"

namespace simhost::machine {

struct SiteName {
    int64_t id = 0;
    std::string organisation;
    std::string site;
};
// Every site of the machine, in the order the organisations were loaded.
std::vector<SiteName> list_sites(Database& database);

// The containers directly below `parentId` (none: directly in the site), in the order made.
std::vector<DirectoryObject> child_containers(Database& database, int64_t siteId, std::optional<int64_t> parentId);
// The recipients (mail users, distribution lists, remote users) directly in the container.
std::vector<DirectoryObject> container_recipients(Database& database, int64_t siteId, std::optional<int64_t> parentId);
// The recipients of every site, in order of display name without regard to case.
std::vector<DirectoryObject> all_recipients(Database& database);
// The recipients of any site whose display name is `name`, without regard to case.
std::vector<DirectoryObject> recipients_named(Database& database, std::string_view name);

// Names as the address book resolves them without a dialog: the recipients whose display
// name or alias (the last part of the DN) equals the name without regard to case; when
// none does, those whose display name or alias begins with it. One is a match; several
// are ambiguous. The recipients are read once and kept in order of their folded names,
// so that each name is found by a search, however many are resolved.
enum class NameMatch { unique, none, ambiguous };
struct ResolvedName {
    NameMatch match = NameMatch::none;
    DirectoryObject recipient;  // for a unique match
};
class RecipientNames {
public:
    explicit RecipientNames(Database& database);
    ResolvedName resolve(std::string_view name) const;

private:
    struct Key {
        std::string folded;     // a display name or an alias, in lower case
        std::size_t recipient;  // its place in recipients_
    };
    std::vector<DirectoryObject> recipients_;
    std::vector<Key> keys_;  // in order of `folded`
};

bool is_recipient_class(std::string_view objectClass);

}  // namespace simhost::machine
