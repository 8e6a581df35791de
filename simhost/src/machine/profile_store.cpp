/*
 * Keeps MAPI profiles in four tables nested by foreign key: profiles, their message services, each
 * service's profile sections, and each section's properties kept by position. Every public
 * function first calls ensure_profile_schema, so any of them may be the first call on a new
 * database. add_message_service writes a whole service with its sections and properties in one
 * transaction. It uses each inserted row's last_insert_id as the parent of the level below.
 * profile_services reads the same tree back in insertion order.
 */
#include "machine/profile_store.h"

namespace simhost::machine {
namespace {

// `value` has no declared type, so a property keeps whatever column type its Value binds as. The
// key (section_id, position) keeps a section's properties in their given order.
constexpr std::string_view kProfileSchema = R"sql(
CREATE TABLE IF NOT EXISTS mapi_profiles (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE IF NOT EXISTS mapi_services (
    id           INTEGER PRIMARY KEY,
    profile_id   INTEGER NOT NULL REFERENCES mapi_profiles(id) ON DELETE CASCADE,
    uid          BLOB NOT NULL,
    name         TEXT NOT NULL,
    display_name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS mapi_profile_sections (
    id          INTEGER PRIMARY KEY,
    service_id  INTEGER NOT NULL REFERENCES mapi_services(id) ON DELETE CASCADE,
    uid         BLOB NOT NULL,
    inf_section TEXT NOT NULL,
    role        INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS mapi_section_properties (
    section_id INTEGER NOT NULL REFERENCES mapi_profile_sections(id) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    tag        INTEGER NOT NULL,
    value,
    PRIMARY KEY (section_id, position)
);
)sql";

std::optional<int64_t> profile_id(Database& database, std::string_view name)
{
    // The column's COLLATE NOCASE applies to `=`, so `Default` finds a profile stored as
    // `DEFAULT`.
    auto row = database.query_one("SELECT id FROM mapi_profiles WHERE name = ?", name);
    if (!row) return std::nullopt;
    return row->integer(0);
}

}  // namespace

void ensure_profile_schema(Database& database)
{
    database.ensure_schema("mapi_profiles", kProfileSchema);
}

std::vector<std::string> list_profiles(Database& database)
{
    ensure_profile_schema(database);
    std::vector<std::string> names;
    for (const Row& row : database.query("SELECT name FROM mapi_profiles ORDER BY id")) names.push_back(row.text(0));
    return names;
}

std::optional<std::string> find_profile(Database& database, std::string_view name)
{
    ensure_profile_schema(database);
    auto row = database.query_one("SELECT name FROM mapi_profiles WHERE name = ?", name);
    if (!row) return std::nullopt;
    return row->text(0);
}

bool create_profile(Database& database, std::string_view name)
{
    ensure_profile_schema(database);
    // UNIQUE with NOCASE makes a second name that differs only in case be ignored. changes() then
    // stays at 0 and the result is false.
    database.run("INSERT OR IGNORE INTO mapi_profiles (name) VALUES (?)", name);
    return database.changes() == 1;
}

bool delete_profile(Database& database, std::string_view name)
{
    ensure_profile_schema(database);
    database.run("DELETE FROM mapi_profiles WHERE name = ?", name);
    // Names are unique without regard to case, so at most one row is removed and changes() is 0 or
    // 1.
    return database.changes() == 1;
}

bool add_message_service(Database& database, std::string_view profile, const MessageService& service)
{
    ensure_profile_schema(database);
    return database.transaction([&] {
        // The profile is looked up inside the transaction, so its id stays valid for the inserts
        // that follow.
        auto profileId = profile_id(database, profile);
        // Returning false here happens before any insert, so nothing is written for an unknown
        // profile.
        if (!profileId) return false;
        database.run("INSERT INTO mapi_services (profile_id, uid, name, display_name) VALUES (?, ?, ?, ?)", *profileId,
                     service.uid, service.name, service.display_name);
        int64_t serviceId = database.last_insert_id();
        // The statement is prepared once and rebound for each property, rather than compiled again
        // for every row.
        auto insertProperty =
            database.prepare("INSERT INTO mapi_section_properties (section_id, position, tag, value) VALUES (?, ?, ?, ?)");
        for (const ProfileSection& section : service.sections) {
            database.run("INSERT INTO mapi_profile_sections (service_id, uid, inf_section, role) VALUES (?, ?, ?, ?)",
                         serviceId, section.uid, section.inf_section, static_cast<int64_t>(section.role));
            int64_t sectionId = database.last_insert_id();
            for (std::size_t position = 0; position < section.properties.size(); ++position) {
                insertProperty.bind(1, sectionId);
                // position is the index in section.properties, which profile_services restores
                // with ORDER BY position.
                insertProperty.bind(2, position);
                insertProperty.bind(3, section.properties[position].tag);
                insertProperty.bind(4, section.properties[position].value);
                insertProperty.run();
            }
        }
        return true;
    });
}

std::optional<std::vector<MessageService>> profile_services(Database& database, std::string_view profile)
{
    ensure_profile_schema(database);
    return database.transaction([&]() -> std::optional<std::vector<MessageService>> {
        auto profileId = profile_id(database, profile);
        if (!profileId) return std::nullopt;
        std::vector<MessageService> services;
        for (const Row& serviceRow :
             database.query("SELECT id, uid, name, display_name FROM mapi_services WHERE profile_id = ? ORDER BY id",
                            *profileId)) {
            // Sections are filled by the nested query below. It orders by id, so the service's own
            // section, added first, comes back first.
            MessageService service{serviceRow.blob(1), serviceRow.text(2), serviceRow.text(3), {}};
            for (const Row& sectionRow : database.query(
                     "SELECT id, uid, inf_section, role FROM mapi_profile_sections WHERE service_id = ? ORDER BY id",
                     serviceRow.integer(0))) {
                ProfileSection section{sectionRow.blob(1), sectionRow.text(2),
                                       static_cast<SectionRole>(sectionRow.integer(3)), {}};
                for (const Row& property : database.query(
                         "SELECT tag, value FROM mapi_section_properties WHERE section_id = ? ORDER BY position",
                         sectionRow.integer(0)))
                    section.properties.push_back({static_cast<uint32_t>(property.integer(0)), property.at(1)});
                service.sections.push_back(std::move(section));
            }
            services.push_back(std::move(service));
        }
        return services;
    });
}

}  // namespace simhost::machine
