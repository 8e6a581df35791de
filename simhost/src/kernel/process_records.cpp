/*
 * Stores one row per started process in the started_processes table of the machine database, and
 * reads the rows back. record_process_start inserts a row without an exit code and returns its id.
 * record_process_exit later uses that id to fill in the exit code, and list_process_records
 * returns all rows in id order. Each function makes sure the table exists before using it.
 */
#include "kernel/process_records.h"

#include "machine/iso_time.h"
#include "machine/machine_directory.h"

namespace simhost::kernel {
namespace {

// show_window and exit_code are the only nullable columns; exit_code stays NULL until
// record_process_exit sets it.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS started_processes (
    id             INTEGER PRIMARY KEY,
    started_by     TEXT NOT NULL,
    command_line   TEXT NOT NULL,
    program        TEXT NOT NULL,
    creation_flags INTEGER NOT NULL,
    startup_flags  INTEGER NOT NULL,
    show_window    INTEGER,
    process_id     INTEGER NOT NULL,
    time_us        INTEGER NOT NULL,
    exit_code      INTEGER
);
)sql";

machine::Database open_with_schema()
{
    auto database = machine::Database::open_machine();
    database.ensure_schema("started_processes", kSchema);
    return database;
}

}  // namespace

std::optional<int64_t> record_process_start(const ProcessRecord& record)
{
    // Without a machine directory nothing is recorded and the caller gets no id.
    if (!machine::directory()) return std::nullopt;
    auto database = open_with_schema();
    return database.transaction([&] {
        database.run("INSERT INTO started_processes (started_by, command_line, program, creation_flags, startup_flags, "
                     "show_window, process_id, time_us) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     record.started_by, record.command_line, record.program, record.creation_flags,
                     record.startup_flags, record.show_window, record.process_id, machine::to_unix_micros(record.time));
        // The id is read inside the same transaction as the insert.
        return database.last_insert_id();
    });
}

void record_process_exit(int64_t id, uint32_t exitCode)
{
    auto database = open_with_schema();
    database.transaction([&] { database.run("UPDATE started_processes SET exit_code = ? WHERE id = ?", exitCode, id); });
}

std::vector<ProcessRecord> list_process_records(machine::Database& database)
{
    database.ensure_schema("started_processes", kSchema);
    std::vector<ProcessRecord> records;
    // Columns are read by position, so their order here must match the indices below.
    for (const auto& row : database.query("SELECT id, started_by, command_line, program, creation_flags, startup_flags, "
                                          "show_window, process_id, time_us, exit_code FROM started_processes ORDER BY id")) {
        ProcessRecord record;
        record.id = row.integer(0);
        record.started_by = row.text(1);
        record.command_line = row.text(2);
        record.program = row.text(3);
        record.creation_flags = static_cast<uint32_t>(row.integer(4));
        record.startup_flags = static_cast<uint32_t>(row.integer(5));
        // The optional fields are set only for non-NULL columns; time_us holds microseconds since
        // the Unix epoch.
        if (auto show = row.optional_integer(6)) record.show_window = static_cast<uint32_t>(*show);
        record.process_id = row.integer(7);
        record.time = machine::from_unix_micros(row.integer(8));
        if (auto code = row.optional_integer(9)) record.exit_code = static_cast<uint32_t>(*code);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace simhost::kernel
