/*
 * Keeps each computer's services in two tables: the current definition and status in services, and
 * every recorded status report in service_status_history. Rows are converted to ServiceRecord.
 * Every public function first ensures both the machine and the service schemas, and the writes run
 * inside database transactions. All lookups share one SELECT joined with the computer, so
 * record_from reads columns by fixed position. State names map to and from the SERVICE_ state
 * numbers through one table.
 */
#include "advapi/service_records.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "machine/iso_time.h"

namespace simhost::services {
namespace {

// Service names are unique per computer regardless of case through COLLATE NOCASE, which also
// makes name lookups ignore case. arguments and depends hold JSON arrays of strings. state
// defaults to 1, SERVICE_STOPPED. pending_due_us counts microseconds since the Unix epoch. Rows
// are declared to cascade when their computer or service is deleted.
constexpr std::string_view kServiceSchema = R"sql(
CREATE TABLE IF NOT EXISTS services (
    id                INTEGER PRIMARY KEY,
    computer_id       INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
    name              TEXT NOT NULL COLLATE NOCASE,
    program           TEXT,
    arguments         TEXT NOT NULL DEFAULT '[]',
    depends           TEXT NOT NULL DEFAULT '[]',
    start_delay_ms    INTEGER NOT NULL DEFAULT 0,
    stop_delay_ms     INTEGER NOT NULL DEFAULT 0,
    state             INTEGER NOT NULL DEFAULT 1,
    controls_accepted INTEGER NOT NULL DEFAULT 0,
    win32_exit_code   INTEGER NOT NULL DEFAULT 0,
    service_exit_code INTEGER NOT NULL DEFAULT 0,
    check_point       INTEGER NOT NULL DEFAULT 0,
    wait_hint         INTEGER NOT NULL DEFAULT 0,
    pid               INTEGER,
    process_start     INTEGER NOT NULL DEFAULT 0,
    pending_target    INTEGER,
    pending_due_us    INTEGER NOT NULL DEFAULT 0,
    UNIQUE (computer_id, name)
);
CREATE TABLE IF NOT EXISTS service_status_history (
    id                INTEGER PRIMARY KEY,
    service_id        INTEGER NOT NULL REFERENCES services(id) ON DELETE CASCADE,
    time_us           INTEGER NOT NULL,
    state             INTEGER NOT NULL,
    controls_accepted INTEGER NOT NULL,
    win32_exit_code   INTEGER NOT NULL,
    service_exit_code INTEGER NOT NULL,
    check_point       INTEGER NOT NULL,
    wait_hint         INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS service_status_history_by_service ON service_status_history (service_id, id);
)sql";

// The column order here is the index order record_from reads (0 to 20). The text ends in a
// newline, so a WHERE clause can be appended directly.
constexpr std::string_view kSelectService = R"sql(
SELECT s.id, s.name, s.program, s.arguments, s.depends, s.start_delay_ms, s.stop_delay_ms,
       s.state, s.controls_accepted, s.win32_exit_code, s.service_exit_code, s.check_point, s.wait_hint,
       s.pid, s.process_start, s.pending_target, s.pending_due_us,
       c.id, c.name, c.is_local, c.reachable
FROM services s JOIN computers c ON c.id = s.computer_id
)sql";

// Indexed by state minus one: SERVICE_STOPPED (1) gives "STOPPED" and SERVICE_PAUSED (7) gives
// "PAUSED".
constexpr const char* kStateNames[] = {"STOPPED",          "START_PENDING", "STOP_PENDING", "RUNNING",
                                       "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};

// The machine schema comes first because services references computers.
void ensure_schemas(machine::Database& database)
{
    machine::ensure_machine_schema(database);
    ensure_service_schema(database);
}

DWORD dword(const machine::Row& row, std::size_t column)
{
    // Truncates the stored integer to 32 bits.
    return static_cast<DWORD>(row.integer(column));
}

std::vector<std::string> string_list(const std::string& json)
{
    // Throws the JSON library's exception on text that is not an array of strings.
    return nlohmann::json::parse(json).get<std::vector<std::string>>();
}

ServiceRecord record_from(const machine::Row& row)
{
    ServiceRecord record;
    record.id = row.integer(0);
    record.definition.name = row.text(1);
    record.definition.program = row.optional_text(2);
    record.definition.arguments = string_list(row.text(3));
    record.definition.depends = string_list(row.text(4));
    record.definition.start_delay_ms = dword(row, 5);
    record.definition.stop_delay_ms = dword(row, 6);
    // The service type is not stored, so every record reads as SERVICE_WIN32_OWN_PROCESS.
    record.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, dword(row, 7), dword(row, 8), dword(row, 9),
                                   dword(row, 10),           dword(row, 11), dword(row, 12)};
    record.pid = row.optional_integer(13);
    record.process_start = row.integer(14);
    if (auto target = row.optional_integer(15)) record.pending_target = static_cast<DWORD>(*target);
    record.pending_due = machine::from_unix_micros(row.integer(16));
    // is_local and reachable are stored as integers, and any nonzero value reads as true.
    record.computer = machine::Computer{row.integer(17), row.text(18), row.integer(19) != 0, row.integer(20) != 0};
    return record;
}

}  // namespace

void ensure_service_schema(machine::Database& database)
{
    database.ensure_schema("services", kServiceSchema);
}

std::string state_name(DWORD state)
{
    // For example, 4 gives "RUNNING", while 0 or 9 gives "UNKNOWN(0)" or "UNKNOWN(9)".
    if (state >= SERVICE_STOPPED && state <= SERVICE_PAUSED) return kStateNames[state - 1];
    return "UNKNOWN(" + std::to_string(state) + ")";
}

std::optional<DWORD> state_from_name(std::string_view name)
{
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The prefix is optional and case does not matter: "service_paused" and "Paused" both give
    // SERVICE_PAUSED.
    if (upper.starts_with("SERVICE_")) upper.erase(0, 8);
    for (DWORD state = SERVICE_STOPPED; state <= SERVICE_PAUSED; ++state)
        if (upper == kStateNames[state - 1]) return state;
    return std::nullopt;
}

std::string service_name_problem(std::string_view name)
{
    if (name.empty()) return "a service name cannot be empty";
    // The limit counts bytes, so a name with multibyte characters reaches it sooner.
    if (name.size() > 256) return "the service name is longer than 256 characters";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Control characters, DEL and both kinds of slash are refused; an empty return means the
        // name is acceptable.
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return "the service name \"" + std::string(name) + "\" holds a character that names cannot hold";
    }
    return {};
}

ServiceRecord insert_service(machine::Database& database, const machine::Computer& computer,
                             const ServiceDefinition& definition)
{
    if (auto problem = service_name_problem(definition.name); !problem.empty())
        throw ServiceError(ERROR_INVALID_PARAMETER, problem);
    // Only these two states can be stored at creation; a pending or paused state is refused.
    if (definition.initial_state != SERVICE_STOPPED && definition.initial_state != SERVICE_RUNNING)
        throw ServiceError(ERROR_INVALID_PARAMETER, "a new service is either stopped or running");
    ensure_schemas(database);
    // A running record accepts stop and pause as a started service would.
    DWORD accepted =
        definition.initial_state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE : 0;
    // The existence check runs in the same transaction as the insert, so a name already taken
    // gives ServiceError ERROR_SERVICE_EXISTS.
    return database.transaction([&] {
        // The match ignores case, so "spooler" is refused when "Spooler" exists, and the message
        // names the stored spelling.
        if (auto existing = find_service(database, computer, definition.name))
            throw ServiceError(ERROR_SERVICE_EXISTS, "the service " + existing->definition.name + " exists already on " +
                                                         computer.name);
        // Only the definition, the state and the accepted controls are written; the remaining
        // status columns take their default of 0.
        database.run("INSERT INTO services (computer_id, name, program, arguments, depends, start_delay_ms, "
                     "stop_delay_ms, state, controls_accepted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     computer.id, definition.name, definition.program, nlohmann::json(definition.arguments).dump(),
                     nlohmann::json(definition.depends).dump(), definition.start_delay_ms, definition.stop_delay_ms,
                     definition.initial_state, accepted);
        // Reads the new row back so that the returned record carries its id and the joined
        // computer.
        return *find_service_by_id(database, database.last_insert_id());
    });
}

std::optional<ServiceRecord> find_service(machine::Database& database, const machine::Computer& computer,
                                          std::string_view name)
{
    ensure_schemas(database);
    auto row = database.query_one(std::string(kSelectService) + "WHERE s.computer_id = ? AND s.name = ?",
                                  computer.id, name);
    if (!row) return std::nullopt;
    return record_from(*row);
}

std::optional<ServiceRecord> find_service_by_id(machine::Database& database, int64_t id)
{
    ensure_schemas(database);
    auto row = database.query_one(std::string(kSelectService) + "WHERE s.id = ?", id);
    if (!row) return std::nullopt;
    return record_from(*row);
}

std::vector<ServiceRecord> list_services(machine::Database& database, const machine::Computer& computer)
{
    ensure_schemas(database);
    std::vector<ServiceRecord> records;
    // Ordered by name under the NOCASE collation, so the order ignores case.
    for (const auto& row :
         database.query(std::string(kSelectService) + "WHERE s.computer_id = ? ORDER BY s.name", computer.id))
        records.push_back(record_from(row));
    return records;
}

void remove_service(machine::Database& database, int64_t id)
{
    ensure_schemas(database);
    database.transaction([&] { database.run("DELETE FROM services WHERE id = ?", id); });
}

bool record_status_report(machine::Database& database, int64_t id, const SERVICE_STATUS& status,
                          clock::TimePoint time)
{
    ensure_schemas(database);
    return database.transaction([&] {
        database.run("UPDATE services SET state = ?, controls_accepted = ?, win32_exit_code = ?, "
                     "service_exit_code = ?, check_point = ?, wait_hint = ? WHERE id = ?",
                     status.dwCurrentState, status.dwControlsAccepted, status.dwWin32ExitCode,
                     status.dwServiceSpecificExitCode, status.dwCheckPoint, status.dwWaitHint, id);
        // changes() counts the rows the UPDATE touched. Zero means no service has this id, and the
        // function returns false without writing history.
        if (database.changes() == 0) return false;
        // Each successful report is appended to the history, with its time in microseconds since
        // the Unix epoch.
        database.run("INSERT INTO service_status_history (service_id, time_us, state, controls_accepted, "
                     "win32_exit_code, service_exit_code, check_point, wait_hint) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     id, machine::to_unix_micros(time), status.dwCurrentState, status.dwControlsAccepted,
                     status.dwWin32ExitCode, status.dwServiceSpecificExitCode, status.dwCheckPoint, status.dwWaitHint);
        return true;
    });
}

void set_current_status(machine::Database& database, int64_t id, const SERVICE_STATUS& status)
{
    ensure_schemas(database);
    database.transaction([&] {
        // Changes the same columns as record_status_report but appends no history row and gives no
        // sign when the id does not exist.
        database.run("UPDATE services SET state = ?, controls_accepted = ?, win32_exit_code = ?, "
                     "service_exit_code = ?, check_point = ?, wait_hint = ? WHERE id = ?",
                     status.dwCurrentState, status.dwControlsAccepted, status.dwWin32ExitCode,
                     status.dwServiceSpecificExitCode, status.dwCheckPoint, status.dwWaitHint, id);
    });
}

void set_process(machine::Database& database, int64_t id, std::optional<int64_t> pid, int64_t processStart)
{
    ensure_schemas(database);
    // A nullopt pid stores NULL, which record_from reads back as no process.
    database.transaction(
        [&] { database.run("UPDATE services SET pid = ?, process_start = ? WHERE id = ?", pid, processStart, id); });
}

void set_pending(machine::Database& database, int64_t id, std::optional<DWORD> target, clock::TimePoint due)
{
    ensure_schemas(database);
    database.transaction([&] {
        // A nullopt target stores NULL, which record_from reads back as no pending target.
        database.run("UPDATE services SET pending_target = ?, pending_due_us = ? WHERE id = ?", target,
                     machine::to_unix_micros(due), id);
    });
}

std::vector<StatusReport> status_history(machine::Database& database, int64_t id)
{
    ensure_schemas(database);
    std::vector<StatusReport> reports;
    // ORDER BY id returns the reports in the order they were recorded, and the index on
    // (service_id, id) serves this query.
    for (const auto& row : database.query("SELECT time_us, state, controls_accepted, win32_exit_code, "
                                          "service_exit_code, check_point, wait_hint FROM service_status_history "
                                          "WHERE service_id = ? ORDER BY id",
                                          id)) {
        // Times are converted back from microseconds, and each report carries the same fixed
        // service type as the records.
        reports.push_back(StatusReport{machine::from_unix_micros(row.integer(0)),
                                       SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, dword(row, 1), dword(row, 2),
                                                      dword(row, 3), dword(row, 4), dword(row, 5), dword(row, 6)}});
    }
    return reports;
}

}  // namespace simhost::services
