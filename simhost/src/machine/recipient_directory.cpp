#include "machine/recipient_directory.h"

#include "machine/organisation.h"

namespace simhost::machine {
namespace {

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

std::string_view alias_of(std::string_view dn)
{
    auto slash = dn.rfind('/');
    std::string_view last = slash == std::string_view::npos ? dn : dn.substr(slash + 1);
    return last.size() >= 3 && same_name(last.substr(0, 3), "cn=") ? last.substr(3) : last;
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && same_name(text.substr(0, prefix.size()), prefix);
}

ResolvedName resolution_of(const std::vector<DirectoryObject>& found)
{
    if (found.empty()) return {};
    if (found.size() > 1) return {NameMatch::ambiguous, {}};
    return {NameMatch::unique, found.front()};
}

}  // namespace

ResolvedName resolve_recipient_name(Database& database, std::string_view name)
{
    ensure_directory_schema(database);
    if (name.empty()) return {};
    auto every = objects_of(database.query(std::string(kObjectColumns) + "WHERE " + std::string(kRecipientClasses) + "ORDER BY id"));
    std::vector<DirectoryObject> exact, prefixed;
    for (const auto& recipient : every) {
        if (same_name(recipient.display_name, name) || same_name(alias_of(recipient.dn), name))
            exact.push_back(recipient);
        else if (starts_with(recipient.display_name, name) || starts_with(alias_of(recipient.dn), name))
            prefixed.push_back(recipient);
    }
    return resolution_of(exact.empty() ? prefixed : exact);
}

bool is_recipient_class(std::string_view objectClass)
{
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
