/*
 * Reads directory objects for the address book. Each listing function ensures the directory schema
 * exists, runs one SQL query and turns the rows into DirectoryObjects through objects_of.
 * RecipientNames loads every recipient once and indexes each one by its folded display name and
 * its folded alias. It sorts those keys so that resolve finds a name or a prefix by binary search.
 */
#include "machine/recipient_directory.h"

#include <algorithm>

#include "machine/organisation.h"

namespace simhost::machine {
namespace {

// Both fragments end in a space so that further clauses can be appended to them directly.
constexpr std::string_view kObjectColumns =
    "SELECT id, site_id, parent_id, dn, display_name, object_class FROM directory_objects ";
constexpr std::string_view kRecipientClasses = "object_class IN ('mailuser', 'distlist', 'remote') ";

std::vector<DirectoryObject> objects_of(const std::vector<Row>& rows)
{
    std::vector<DirectoryObject> objects;
    for (const Row& row : rows)
        objects.push_back({row.integer(0), row.integer(1), row.optional_integer(2), row.text(3), row.text(4), row.text(5)});
    return objects;
}

// Example: `/o=ORG/ou=SITE/cn=admin` gives `admin`. A last part without a `cn=` prefix is returned
// whole.
std::string_view alias_of(std::string_view dn)
{
    auto slash = dn.rfind('/');
    std::string_view last = slash == std::string_view::npos ? dn : dn.substr(slash + 1);
    return last.size() >= 3 && same_name(last.substr(0, 3), "cn=") ? last.substr(3) : last;
}

}  // namespace

RecipientNames::RecipientNames(Database& database)
{
    ensure_directory_schema(database);
    recipients_ = objects_of(
        database.query(std::string(kObjectColumns) + "WHERE " + std::string(kRecipientClasses) + "ORDER BY id"));
    // Each recipient gets exactly two keys, so every index into recipients_ appears twice.
    keys_.reserve(2 * recipients_.size());
    for (std::size_t n = 0; n < recipients_.size(); ++n) {
        keys_.push_back({folded_name(recipients_[n].display_name), n});
        keys_.push_back({folded_name(alias_of(recipients_[n].dn)), n});
    }
    std::ranges::sort(keys_, {}, &Key::folded);
}

ResolvedName RecipientNames::resolve(std::string_view name) const
{
    // An empty name would be a prefix of every key, so it resolves to none.
    if (name.empty()) return {};
    const std::string folded = folded_name(name);
    // The names equal to it come first among those that begin with it. A recipient has two
    // keys, which may both match: a second recipient is what makes a match ambiguous.
    auto key = std::ranges::lower_bound(keys_, folded, {}, &Key::folded);
    std::optional<std::size_t> found;
    // Keys that share a prefix are contiguous from lower_bound, and an equal key sorts before its
    // extensions. So exactness is known from the first key. Example: with keys ann(0) and anna(1),
    // `ann` stops at anna and is unique, while `an` reaches both and is ambiguous.
    bool exact = key != keys_.end() && key->folded == folded;
    for (; key != keys_.end() && key->folded.starts_with(folded); ++key) {
        if (exact && key->folded != folded) break;
        // Comparing with the previously found recipient is enough, because any second recipient in
        // the run must differ from the key just before it somewhere.
        if (found && *found != key->recipient) return {NameMatch::ambiguous, {}};
        found = key->recipient;
    }
    if (!found) return {};
    return {NameMatch::unique, recipients_[*found]};
}

bool is_recipient_class(std::string_view objectClass)
{
    // These are the same classes as kRecipientClasses, and the two lists must stay alike.
    return objectClass == "mailuser" || objectClass == "distlist" || objectClass == "remote";
}

std::vector<SiteName> list_sites(Database& database)
{
    ensure_directory_schema(database);
    std::vector<SiteName> sites;
    for (const Row& row : database.query("SELECT s.id, o.name, s.name FROM org_sites s "
                                         "JOIN org_organisations o ON o.id = s.organisation_id ORDER BY o.id, s.id"))
        sites.push_back({row.integer(0), row.text(1), row.text(2)});
    return sites;
}

std::vector<DirectoryObject> child_containers(Database& database, int64_t siteId, std::optional<int64_t> parentId)
{
    ensure_directory_schema(database);
    // `IS` treats NULL as equal to NULL, so a parent id with no value matches objects placed
    // directly in the site, which `=` would never match.
    return objects_of(database.query(
        std::string(kObjectColumns) + "WHERE site_id = ? AND parent_id IS ? AND object_class = 'container' ORDER BY id",
        siteId, parentId));
}

std::vector<DirectoryObject> container_recipients(Database& database, int64_t siteId, std::optional<int64_t> parentId)
{
    ensure_directory_schema(database);
    return objects_of(database.query(std::string(kObjectColumns) + "WHERE site_id = ? AND parent_id IS ? AND " +
                                         std::string(kRecipientClasses) + "ORDER BY id",
                                     siteId, parentId));
}

std::vector<DirectoryObject> all_recipients(Database& database)
{
    ensure_directory_schema(database);
    // id breaks ties between equal display names, so the order is the same on every call.
    return objects_of(database.query(std::string(kObjectColumns) + "WHERE " + std::string(kRecipientClasses) +
                                     "ORDER BY display_name COLLATE NOCASE, id"));
}

std::vector<DirectoryObject> recipients_named(Database& database, std::string_view name)
{
    ensure_directory_schema(database);
    return objects_of(database.query(std::string(kObjectColumns) + "WHERE display_name = ? COLLATE NOCASE AND " +
                                         std::string(kRecipientClasses) + "ORDER BY id",
                                     name));
}

}  // namespace simhost::machine
