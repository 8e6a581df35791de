/*
 * Stores each message box as a row of the machine database's message_boxes table and reads them
 * all back. Both paths create the table first when it is missing, so either one works on a fresh
 * machine.
 */
#include "user/message_box_records.h"

#include "machine/iso_time.h"
#include "machine/machine_directory.h"

namespace simhost::user {
namespace {

constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS message_boxes (
    id      INTEGER PRIMARY KEY,
    program TEXT NOT NULL,
    caption TEXT NOT NULL,
    text    TEXT NOT NULL,
    buttons TEXT NOT NULL,
    icon    TEXT NOT NULL,
    answer  TEXT NOT NULL,
    time_us INTEGER NOT NULL
);
)sql";

}  // namespace

void record_message_box(const MessageBoxRecord& record)
{
    // Without a machine directory no database is opened, and the box leaves no row.
    if (!machine::directory()) return;
    auto database = machine::Database::open_machine();
    database.ensure_schema("message_boxes", kSchema);
    database.transaction([&] {
        // The time is stored as microseconds since the Unix epoch and read back by
        // from_unix_micros.
        database.run("INSERT INTO message_boxes (program, caption, text, buttons, icon, answer, time_us) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     record.program, record.caption, record.text, record.buttons, record.icon, record.answer,
                     machine::to_unix_micros(record.time));
    });
}

std::vector<MessageBoxRecord> list_message_box_records(machine::Database& database)
{
    database.ensure_schema("message_boxes", kSchema);
    std::vector<MessageBoxRecord> records;
    for (const auto& row : database.query(
             "SELECT id, program, caption, text, buttons, icon, answer, time_us FROM message_boxes ORDER BY id")) {
        // Columns are read in the order of MessageBoxRecord's fields, id first and time last.
        records.push_back({row.integer(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                           row.text(6), machine::from_unix_micros(row.integer(7))});
    }
    return records;
}

}  // namespace simhost::user
