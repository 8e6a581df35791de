/*
 * Keeps the directory's objects, their properties and the identifiers of named properties in three
 * SQLite tables, and each public function first makes sure those tables exist, after the
 * organisation's. Objects are read through one shared column list and turned into DirectoryObject
 * values by object_from, so that list and the indexes object_from reads must change together. A
 * property is keyed by its object and the upper 16 bits of its tag, so setting it again replaces
 * the earlier value under the same identifier. Named property identifiers are handed out inside a
 * database transaction, counting up from 32768 within the range the table's check allows.
 */
#include "machine/directory.h"

#include <algorithm>

#include "machine/organisation.h"

namespace simhost::machine {
namespace {

// The parent and the site of an object are indexed: deleting an object or a site looks up
// the objects that refer to it (its cascade), which would otherwise read the whole table.
constexpr std::string_view kDirectorySchema = R"sql(
CREATE TABLE IF NOT EXISTS directory_objects (
    id           INTEGER PRIMARY KEY,
    site_id      INTEGER NOT NULL REFERENCES org_sites(id) ON DELETE CASCADE,
    parent_id    INTEGER REFERENCES directory_objects(id) ON DELETE CASCADE,
    dn           TEXT NOT NULL UNIQUE COLLATE NOCASE,
    display_name TEXT NOT NULL,
    object_class TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS directory_objects_by_parent ON directory_objects(parent_id);
CREATE INDEX IF NOT EXISTS directory_objects_by_site ON directory_objects(site_id);
CREATE TABLE IF NOT EXISTS directory_properties (
    object_id   INTEGER NOT NULL REFERENCES directory_objects(id) ON DELETE CASCADE,
    property_id INTEGER NOT NULL,
    tag         INTEGER NOT NULL,
    value,
    PRIMARY KEY (object_id, property_id)
);
CREATE TABLE IF NOT EXISTS directory_named_properties (
    property_id  INTEGER PRIMARY KEY CHECK (property_id BETWEEN 32768 AND 65534),
    property_set BLOB NOT NULL,
    numeric      INTEGER NOT NULL,
    number       INTEGER NOT NULL,
    name         TEXT NOT NULL,
    UNIQUE (property_set, numeric, number, name)
);
)sql";

// The columns come in the order object_from reads them by index. The trailing space lets a WHERE
// clause be appended directly.
constexpr std::string_view kObjectColumns =
    "SELECT id, site_id, parent_id, dn, display_name, object_class FROM directory_objects ";

DirectoryObject object_from(const Row& row)
{
    // A NULL parent_id, meaning the object lies directly in its site, becomes an empty optional.
    return {row.integer(0), row.integer(1), row.optional_integer(2), row.text(3), row.text(4), row.text(5)};
}

}  // namespace

void ensure_directory_schema(Database& database)
{
    // The organisation's schema goes first because directory_objects refers to org_sites.
    ensure_organisation_schema(database);
    database.ensure_schema("directory", kDirectorySchema);
}

void delete_site_objects(Database& database, int64_t siteId)
{
    ensure_directory_schema(database);
    // Where references are enforced, a container's deletion cascades to what it holds, as
    // deep as containers nest, and the database follows a cascade no deeper than its trigger
    // depth: cut the links first, so that each object goes by itself.
    database.run("UPDATE directory_objects SET parent_id = NULL WHERE site_id = ? AND parent_id IS NOT NULL", siteId);
    // Properties go before the objects they belong to, so deleting the objects has nothing left to
    // cascade into this table.
    database.run("DELETE FROM directory_properties WHERE object_id IN (SELECT id FROM directory_objects WHERE site_id = ?)",
                 siteId);
    database.run("DELETE FROM directory_objects WHERE site_id = ?", siteId);
}

DirectoryObject add_directory_object(Database& database, int64_t siteId, std::optional<int64_t> parentId,
                                     std::string_view dn, std::string_view displayName, std::string_view objectClass)
{
    ensure_directory_schema(database);
    // The DN is unique: the insert itself finds an object that has it already, so only a
    // refused insert looks for one (a bulk load adds many thousands).
    try {
        // Any failure of the insert lands in the catch. If no object has this DN, the failure had
        // some other cause and is rethrown unchanged.
        database.run("INSERT INTO directory_objects (site_id, parent_id, dn, display_name, object_class) VALUES (?, ?, ?, ?, ?)",
                     siteId, parentId, dn, displayName, objectClass);
    } catch (const DatabaseError&) {
        auto existing = find_directory_object(database, dn);
        if (!existing) throw;
        // Only an object held aside under kHeldSiteId may be taken back; a DN in use in any real
        // site is an error.
        if (existing->site_id != kHeldSiteId) throw DatabaseError("the directory holds " + std::string(dn) + " already");
        database.run("UPDATE directory_objects SET site_id = ?, parent_id = ?, display_name = ?, object_class = ? WHERE id = ?",
                     siteId, parentId, displayName, objectClass, existing->id);
        // The object keeps its id and its stored DN, which may differ in case from the given one
        // because DNs match under NOCASE.
        return {existing->id, siteId, parentId, existing->dn, std::string(displayName), std::string(objectClass)};
    }
    // The id column is INTEGER PRIMARY KEY, so the rowid of the insert is the object's id.
    return {database.last_insert_id(), siteId, parentId, std::string(dn), std::string(displayName),
            std::string(objectClass)};
}

std::optional<DirectoryObject> find_directory_object(Database& database, std::string_view dn)
{
    ensure_directory_schema(database);
    // The column's NOCASE collation applies here, so "CN=Box" finds an object stored as "cn=box".
    auto row = database.query_one(std::string(kObjectColumns) + "WHERE dn = ?", dn);
    if (!row) return std::nullopt;
    return object_from(*row);
}

std::optional<DirectoryObject> directory_object(Database& database, int64_t id)
{
    ensure_directory_schema(database);
    auto row = database.query_one(std::string(kObjectColumns) + "WHERE id = ?", id);
    if (!row) return std::nullopt;
    return object_from(*row);
}

std::vector<StoredProperty> object_properties(Database& database, int64_t objectId)
{
    ensure_directory_schema(database);
    // In the order they were set. Sorted here rather than by SQLite, whose sorter would
    // hold copies of every value, the configuration sections' large blobs among them.
    auto rows = database.query("SELECT rowid, tag, value FROM directory_properties WHERE object_id = ?", objectId);
    // An update by ON CONFLICT keeps the row's rowid, so sorting by rowid gives the order in which
    // each property was first set, not the order of its last change.
    std::ranges::sort(rows, {}, [](const Row& row) { return row.integer(0); });
    std::vector<StoredProperty> properties;
    // SQLite returns the tag as a 64-bit integer, so it is cast back to the 32-bit tag.
    for (const Row& row : rows) properties.push_back({static_cast<uint32_t>(row.integer(1)), row.at(2)});
    return properties;
}

std::optional<StoredProperty> object_property(Database& database, int64_t objectId, uint16_t propertyId)
{
    ensure_directory_schema(database);
    auto row = database.query_one("SELECT tag, value FROM directory_properties WHERE object_id = ? AND property_id = ?",
                                  objectId, propertyId);
    if (!row) return std::nullopt;
    return StoredProperty{static_cast<uint32_t>(row->integer(0)), row->at(1)};
}

void set_object_property(Database& database, int64_t objectId, const StoredProperty& property)
{
    ensure_directory_schema(database);
    auto statement = database.prepare(
        "INSERT INTO directory_properties (object_id, property_id, tag, value) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (object_id, property_id) DO UPDATE SET tag = excluded.tag, value = excluded.value");
    statement.bind(1, objectId);
    // The identifier is the tag's upper half, so tag 0x3001001F is stored under 0x3001. The full
    // tag is kept as well, so its lower bits come back on read.
    statement.bind(2, property.tag >> 16);
    statement.bind(3, property.tag);
    statement.bind(4, property.value);
    statement.run();
}

std::optional<uint16_t> named_property_id(Database& database, const PropertyName& name)
{
    ensure_directory_schema(database);
    auto row = database.query_one(
        "SELECT property_id FROM directory_named_properties WHERE property_set = ? AND numeric = ? AND number = ? AND name = ?",
        name.property_set, name.numeric, name.numeric ? name.id : 0, name.numeric ? std::string() : name.name);
    if (!row) return std::nullopt;
    return static_cast<uint16_t>(row->integer(0));
}

uint16_t make_named_property_id(Database& database, const PropertyName& name)
{
    // The lookup, the choice of the next identifier and the insert run inside
    // database.transaction, so they commit or fail together.
    return database.transaction([&] {
        if (auto known = named_property_id(database, name)) return *known;
        // Without any row the first identifier is 32768. Otherwise it is one past the highest, so
        // with 32768 to 32770 taken the next is 32771, and gaps are never filled.
        auto next = database.query_one("SELECT COALESCE(MAX(property_id) + 1, 32768) FROM directory_named_properties");
        int64_t id = next->integer(0);
        // 0xFFFE is 65534, the table's upper bound. Once 65534 is taken, 65535 is refused here
        // before the insert is tried.
        if (id > 0xFFFE) throw DatabaseError("the directory has no named property identifier left");
        database.run("INSERT INTO directory_named_properties (property_id, property_set, numeric, number, name) "
                     "VALUES (?, ?, ?, ?, ?)",
                     id, name.property_set, name.numeric, name.numeric ? name.id : 0,
                     name.numeric ? std::string() : name.name);
        return static_cast<uint16_t>(id);
    });
}

}  // namespace simhost::machine
