/*
 * Keeps one control-socket name per service row, in a table created on first use.
 * assign_control_endpoint draws a fresh random name and overwrites any earlier one;
 * control_endpoint reads it back.
 */
#include "advapi/control_endpoints.h"

#include <cstdio>
#include <random>

#include "advapi/service_records.h"

namespace simhost::services {
namespace {

constexpr std::string_view kEndpointSchema = R"sql(
CREATE TABLE IF NOT EXISTS service_control_endpoints (
    service_id INTEGER PRIMARY KEY REFERENCES services(id) ON DELETE CASCADE,
    name       TEXT NOT NULL
);
)sql";

void ensure_endpoint_schema(machine::Database& database)
{
    // The endpoint table references services(id), so the services table must exist first.
    ensure_service_schema(database);
    database.ensure_schema("service_control_endpoints", kEndpointSchema);
}

// 128 bits from the system's random source: too many names to take them all first.
std::string random_endpoint_name()
{
    std::random_device source;
    std::string name = "simhost/service/";
    for (int word = 0; word < 4; ++word) {
        char hex[9];
        // Each 32-bit draw prints as 8 hex digits, so four draws give 32 digits after the prefix.
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
        name += hex;
    }
    return name;
}

}  // namespace

std::string assign_control_endpoint(machine::Database& database, int64_t serviceId)
{
    ensure_endpoint_schema(database);
    auto name = random_endpoint_name();
    // The upsert keeps one row per service: a restart replaces the old name instead of failing on
    // the primary key.
    database.run("INSERT INTO service_control_endpoints (service_id, name) VALUES (?, ?) "
                 "ON CONFLICT (service_id) DO UPDATE SET name = excluded.name",
                 serviceId, name);
    return name;
}

std::optional<std::string> control_endpoint(machine::Database& database, int64_t serviceId)
{
    ensure_endpoint_schema(database);
    // service_id is the primary key, so at most one row comes back.
    for (const auto& row : database.query("SELECT name FROM service_control_endpoints WHERE service_id = ?", serviceId))
        return row.text(0);
    return std::nullopt;
}

}  // namespace simhost::services
