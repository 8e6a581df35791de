// The agent's configuration on its directory object, as the administration tool keeps it:
// a multi-valued binary property holding one section blob per value, and a change
// counter that moves at every write so the agent knows to read the sections again. Both
// are numeric named properties of one property set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"
#include "machine/directory.h"

namespace simhost::machine {

inline constexpr std::array<uint8_t, 16> kAgentConfigurationPropertySet = {
    0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x14, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
inline constexpr int64_t kChangeCounterNumber = 0x10078;
inline constexpr int64_t kSectionsNumber = 0x26481;

PropertyName agent_configuration_name(int64_t number);

// Gives the object both names, and a change counter of 0 without sections unless it has
// a counter already (an object taken back by a replace keeps its configuration).
void prepare_agent_configuration(Database& database, int64_t objectId);

// The sections property's values in order (none when it is absent).
std::vector<Blob> configuration_sections(Database& database, int64_t objectId);
// The change counter; 0 when absent.
uint32_t change_counter(Database& database, int64_t objectId);

// Puts `blob` in place of the first value whose leading UTF-16 name is `name` (removing
// the other values of that name), or after the last value, and moves the change counter
// on, skipping 0; one transaction.
void write_configuration_section(Database& database, int64_t objectId, std::u16string_view name, const Blob& blob);

// A replace of an organisation keeps the configuration of the objects that it has again,
// so that an agent running meanwhile goes on reading it: before the site's objects go,
// hold_configured_objects puts those with a configuration aside with nothing but it
// (kHeldSiteId), add_directory_object takes one back when its DN comes again, and
// drop_unclaimed_configurations deletes the others and names them with their sections.
void hold_configured_objects(Database& database, int64_t siteId);
struct DroppedConfiguration {
    std::string dn;
    std::vector<std::u16string> sections;  // the names of its sections
};
std::vector<DroppedConfiguration> drop_unclaimed_configurations(Database& database);

// The section name a value begins with, or nullopt when its bytes hold no terminated name.
std::optional<std::u16string> section_name_of(const Blob& value);

}  // namespace simhost::machine
