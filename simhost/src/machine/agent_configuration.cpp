/*
 * Keeps an agent's configuration sections and change counter as properties of a directory object,
 * naming both on one property set. The readers return empty or 0 when a name or property is absent
 * or of another type, so an unprepared object reads as unconfigured. Each writer runs in one
 * transaction, so the sections and the counter change together.
 */
#include "machine/agent_configuration.h"

#include "mapi/stored_value.h"
#include "simhost/mapi_props.h"

namespace simhost::machine {

PropertyName agent_configuration_name(int64_t number)
{
    Blob set;
    for (uint8_t byte : kAgentConfigurationPropertySet) set.push_back(static_cast<std::byte>(byte));
    return {set, true, number, {}};
}

void prepare_agent_configuration(Database& database, int64_t objectId)
{
    database.transaction([&] {
        uint16_t counter = make_named_property_id(database, agent_configuration_name(kChangeCounterNumber));
        make_named_property_id(database, agent_configuration_name(kSectionsNumber));
        if (!object_property(database, objectId, counter))
            set_object_property(database, objectId, {PROP_TAG(PT_LONG, counter), int64_t{0}});
    });
}

void hold_configured_objects(Database& database, int64_t siteId)
{
    auto counter = named_property_id(database, agent_configuration_name(kChangeCounterNumber));
    auto sections = named_property_id(database, agent_configuration_name(kSectionsNumber));
    // If neither name was ever made, no object can hold a configuration. Otherwise a missing id is
    // passed as 0 in the IN lists.
    if (!counter && !sections) return;
    int64_t counterId = counter.value_or(0), sectionsId = sections.value_or(0);
    const std::string configured = "(SELECT p.object_id FROM directory_properties p JOIN directory_objects o ON "
                                   "o.id = p.object_id WHERE o.site_id = ?1 AND p.property_id IN (?2, ?3))";
    // The other properties go first. Once the UPDATE below moves the objects to kHeldSiteId, the
    // subquery, which selects by the original site, no longer finds them.
    database.run("DELETE FROM directory_properties WHERE object_id IN " + configured + " AND property_id NOT IN (?2, ?3)",
                 siteId, counterId, sectionsId);
    database.run("UPDATE directory_objects SET site_id = ?4, parent_id = NULL WHERE id IN " + configured, siteId, counterId,
                 sectionsId, kHeldSiteId);
}

std::vector<DroppedConfiguration> drop_unclaimed_configurations(Database& database)
{
    ensure_directory_schema(database);
    std::vector<DroppedConfiguration> dropped;
    for (const Row& row : database.query("SELECT id, dn FROM directory_objects WHERE site_id = ? ORDER BY id", kHeldSiteId)) {
        DroppedConfiguration configuration{row.text(1), {}};
        for (const Blob& value : configuration_sections(database, row.integer(0)))
            configuration.sections.push_back(section_name_of(value).value_or(u""));
        dropped.push_back(std::move(configuration));
    }
    // Properties are deleted before their objects, so no property row is left pointing at a
    // deleted object.
    database.run("DELETE FROM directory_properties WHERE object_id IN (SELECT id FROM directory_objects WHERE site_id = ?)",
                 kHeldSiteId);
    database.run("DELETE FROM directory_objects WHERE site_id = ?", kHeldSiteId);
    return dropped;
}

std::vector<Blob> configuration_sections(Database& database, int64_t objectId)
{
    auto id = named_property_id(database, agent_configuration_name(kSectionsNumber));
    if (!id) return {};
    auto stored = object_property(database, objectId, *id);
    // A property of another type counts as no sections.
    if (!stored || PROP_TYPE(stored->tag) != PT_MV_BINARY) return {};
    return mapi::unpack_elements(std::get<Blob>(stored->value));
}

uint32_t change_counter(Database& database, int64_t objectId)
{
    auto id = named_property_id(database, agent_configuration_name(kChangeCounterNumber));
    if (!id) return 0;
    auto stored = object_property(database, objectId, *id);
    if (!stored || PROP_TYPE(stored->tag) != PT_LONG) return 0;
    return static_cast<uint32_t>(std::get<int64_t>(stored->value));
}

std::optional<std::u16string> section_name_of(const Blob& value)
{
    std::u16string name;
    // Reads little-endian UTF-16 pairs: bytes 41 00 00 00 give u"A". An odd last byte is ignored,
    // and bytes with no zero unit give nullopt.
    for (std::size_t at = 0; at + 1 < value.size(); at += 2) {
        auto unit = static_cast<char16_t>(std::to_integer<uint16_t>(value[at]) | std::to_integer<uint16_t>(value[at + 1]) << 8);
        if (unit == u'\0') return name;
        name += unit;
    }
    return std::nullopt;
}

void write_configuration_section(Database& database, int64_t objectId, std::u16string_view name, const Blob& blob)
{
    database.transaction([&] {
        uint16_t counterId = make_named_property_id(database, agent_configuration_name(kChangeCounterNumber));
        uint16_t sectionsId = make_named_property_id(database, agent_configuration_name(kSectionsNumber));
        std::vector<Blob> sections;
        bool placed = false;
        for (Blob& value : configuration_sections(database, objectId)) {
            if (section_name_of(value) != name) {
                sections.push_back(std::move(value));
            } else if (!placed) {
                sections.push_back(blob);
                placed = true;
            }
        }
        if (!placed) sections.push_back(blob);
        set_object_property(database, objectId, {PROP_TAG(PT_MV_BINARY, sectionsId), mapi::pack_elements(sections)});
        uint32_t counter = change_counter(database, objectId) + 1;
        // Wraps from 0xFFFFFFFF to 1, skipping 0, which change_counter also returns for an absent
        // counter.
        if (counter == 0) counter = 1;
        // The counter is stored as signed 32 bits: 0x80000000 is stored as -2147483648, and
        // change_counter's cast to uint32_t gives 0x80000000 back.
        set_object_property(database, objectId, {PROP_TAG(PT_LONG, counterId), int64_t{static_cast<LONG>(counter)}});
    });
}

}  // namespace simhost::machine
