// The directory of the mail organisation in the machine database: objects (recipients,
// containers, the agent's own object), each with a DN, a display name, an object class,
// an optional parent container and any number of properties; and the directory-wide
// identifiers of named properties. DNs are matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"
#include "machine/profile_store.h"

namespace simhost::machine {

void ensure_directory_schema(Database& database);

struct DirectoryObject {
    int64_t id = 0;
    int64_t site_id = 0;
    std::optional<int64_t> parent_id;  // null: directly in the site
    std::string dn;
    std::string display_name;
    std::string object_class;  // "mailuser", "distlist", "remote", "container"
};

// Deletes the site's objects with their properties, a table at a time, so that it does not
// rest on the references' cascades (which a bulk writer turns off). What else refers to an
// object (a mailbox, an agent) goes first.
void delete_site_objects(Database& database, int64_t siteId);

// The site of an object held aside while its organisation is replaced (no site has it):
// it keeps its id and comes back when the new organisation adds its DN again.
inline constexpr int64_t kHeldSiteId = 0;

// A new object, or the held object of that DN taken back with the new place, name and
// class; DatabaseError when the DN is taken.
DirectoryObject add_directory_object(Database& database, int64_t siteId, std::optional<int64_t> parentId,
                                     std::string_view dn, std::string_view displayName, std::string_view objectClass);
std::optional<DirectoryObject> find_directory_object(Database& database, std::string_view dn);
std::optional<DirectoryObject> directory_object(Database& database, int64_t id);

// Properties by identifier (one value per identifier), in the order first set.
std::vector<StoredProperty> object_properties(Database& database, int64_t objectId);
std::optional<StoredProperty> object_property(Database& database, int64_t objectId, uint16_t propertyId);
void set_object_property(Database& database, int64_t objectId, const StoredProperty& property);

// A named property: a 16-byte property set and a number (MNID_ID) or a name (MNID_STRING).
struct PropertyName {
    Blob property_set;
    bool numeric = true;
    int64_t id = 0;
    std::string name;  // UTF-8, for MNID_STRING
};
// The name's identifier (0x8000 and up), or nullopt when it has none yet.
std::optional<uint16_t> named_property_id(Database& database, const PropertyName& name);
// The name's identifier, made when it has none; DatabaseError when all are taken.
uint16_t make_named_property_id(Database& database, const PropertyName& name);

}  // namespace simhost::machine
