// MAPI profiles in the machine database: each profile's message services, and each
// service's profile sections (its own, its providers' and its extra ones) with their
// properties. Profile names are matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"

namespace simhost::machine {

void ensure_profile_schema(Database& database);

// One property as a database column value (see mapi/stored_value.h for the forms).
struct StoredProperty {
    uint32_t tag = 0;
    Value value;
};

enum class SectionRole { service, provider, extra };

struct ProfileSection {
    Blob uid;                 // 16 bytes
    std::string inf_section;  // the MAPISVC.INF section it was read from
    SectionRole role = SectionRole::service;
    std::vector<StoredProperty> properties;
};

struct MessageService {
    Blob uid;  // 16 bytes
    std::string name;
    std::string display_name;
    std::vector<ProfileSection> sections;  // the service's own section first
};

std::vector<std::string> list_profiles(Database& database);
// The name as stored, or nullopt.
std::optional<std::string> find_profile(Database& database, std::string_view name);
// False when a profile of the name exists.
bool create_profile(Database& database, std::string_view name);
// False when no profile has the name.
bool delete_profile(Database& database, std::string_view name);
// False when no profile has the name.
bool add_message_service(Database& database, std::string_view profile, const MessageService& service);
// The profile's services in the order added; nullopt when no profile has the name.
std::optional<std::vector<MessageService>> profile_services(Database& database, std::string_view profile);

}  // namespace simhost::machine
