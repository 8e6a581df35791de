/*
 * Stores event log records in one database table, numbered per computer and log. append gives each
 * new record one more than the log's highest number inside a transaction. each and list decode
 * rows into EventRecord, skip rows whose stored fields cannot form a record and report them to an
 * optional callback. read_newest_below and read_oldest_above hand views of each row to a visitor
 * that can stop the scan. Strings are kept as one blob of NUL-terminated texts beside their count,
 * times as microseconds since 1970.
 */
#include "advapi/event_log_store.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "machine/iso_time.h"

namespace simhost::advapi {
namespace {

// Strings are kept as the platform's record holds them: each with its NUL, in order.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS event_records (
    id             INTEGER PRIMARY KEY,
    computer_id    INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
    log            TEXT NOT NULL,
    record_number  INTEGER NOT NULL,
    time_generated INTEGER NOT NULL,
    time_written   INTEGER NOT NULL,
    event_id       INTEGER NOT NULL,
    event_type     INTEGER NOT NULL,
    category       INTEGER NOT NULL,
    source         TEXT NOT NULL,
    computer_name  TEXT NOT NULL,
    string_count   INTEGER NOT NULL,
    strings        BLOB NOT NULL,
    data           BLOB NOT NULL,
    UNIQUE (computer_id, log, record_number)
);
)sql";

// The only log names canonical_log_name accepts, returned in this spelling.
constexpr std::array<std::string_view, 3> kLogs{"Application", "Security", "System"};

machine::Blob join_strings(const std::vector<std::string>& strings)
{
    machine::Blob joined;
    for (const auto& text : strings) {
        auto bytes = reinterpret_cast<const std::byte*>(text.data());
        joined.insert(joined.end(), bytes, bytes + text.size());
        // Each string gets its own NUL, so {"a", ""} becomes 'a', 0, 0 and an empty list an empty
        // blob.
        joined.push_back(std::byte{0});
    }
    return joined;
}

std::vector<std::string> split_strings(const machine::Blob& joined)
{
    std::vector<std::string> strings;
    std::string current;
    for (std::byte byte : joined) {
        if (byte != std::byte{0}) {
            current += static_cast<char>(byte);
            continue;
        }
        // A string is kept only when its NUL is reached; damage_of rejects a blob whose last byte
        // is not NUL before this runs.
        strings.push_back(std::move(current));
        current.clear();
    }
    return strings;
}

constexpr std::string_view kRecordColumns =
    "SELECT record_number, time_generated, time_written, event_id, event_type, category, source, computer_name, "
    "string_count, strings, data FROM event_records ";

// What makes a row no record, as only a hand-made change to the database can: a string
// count that is not the strings it holds, or a time no file time holds; nullopt for a sound row.
std::optional<std::string> damage_of(const machine::Row& row)
{
    int64_t count = row.integer(8);
    machine::Blob joined = row.blob(9);
    // Every stored string ends in a NUL, so counting zero bytes counts strings: 'a', 0, 'b', 0
    // holds 2.
    auto held = std::count(joined.begin(), joined.end(), std::byte{0});
    // The 0xFFFF cap matches the 16-bit string count of the platform's record; a blob not ending
    // in NUL has an unterminated last string.
    if (count != held || count > 0xFFFF || (!joined.empty() && joined.back() != std::byte{0}))
        return "its string count " + std::to_string(count) + " is not the " + std::to_string(held) +
               " strings it holds";
    for (int column : {1, 2}) {
        int64_t micros = row.integer(column);
        // Columns 1 and 2 are time_generated and time_written, checked against the clock's range
        // before from_unix_micros converts them.
        if (micros < machine::to_unix_micros(clock::kEarliest) || micros > machine::to_unix_micros(clock::kLatest))
            return "its time " + std::to_string(micros) + " lies outside 1601 to 30828";
    }
    return std::nullopt;
}

EventRecord record_from(const machine::Row& row)
{
    EventRecord record;
    // Column indexes follow the order of kRecordColumns.
    record.record_number = static_cast<uint32_t>(row.integer(0));
    record.time_generated = machine::from_unix_micros(row.integer(1));
    record.time_written = machine::from_unix_micros(row.integer(2));
    record.event_id = static_cast<uint32_t>(row.integer(3));
    record.event_type = static_cast<uint16_t>(row.integer(4));
    record.category = static_cast<uint16_t>(row.integer(5));
    record.source = row.text(6);
    record.computer = row.text(7);
    record.strings = split_strings(row.blob(9));
    record.data = row.blob(10);
    return record;
}

void read_records(machine::Database& database, const std::string& sql, int64_t computerId, const std::string& log,
                  int64_t bound, const StoredRecordVisit& visit)
{
    auto statement = database.prepare(sql);
    // The three values bind in order to computer_id, log and the record-number bound both callers
    // put in their WHERE clause.
    statement.bind_all(computerId, log, bound);
    // Each field is set once as the record is made: a record made empty and then filled
    // was cleared with a string instruction slower than the filling.
    statement.each_row([&](const machine::RowView& row) {
        // The text and blob fields point into the current row, so they must not outlive this call;
        // visit's return value decides whether each_row goes on.
        return visit(StoredEventRecord{
            .record_number = static_cast<uint32_t>(row.integer(0)),
            .time_generated = row.integer(1),
            .time_written = row.integer(2),
            .event_id = static_cast<uint32_t>(row.integer(3)),
            .event_type = static_cast<uint16_t>(row.integer(4)),
            .category = static_cast<uint16_t>(row.integer(5)),
            .source = row.text(6),
            .computer = row.text(7),
            .string_count = row.integer(8),
            .strings = row.blob(9),
            .data = row.blob(10),
        });
    });
}

}  // namespace

std::optional<std::string> canonical_log_name(std::string_view name)
{
    for (auto log : kLogs) {
        if (log.size() == name.size() &&
            std::equal(log.begin(), log.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return std::string(log);
    }
    return std::nullopt;
}

EventLogStore::EventLogStore(machine::Database& database, int64_t computerId, std::string log)
    : database_(database), computerId_(computerId), log_(std::move(log))
{
    // The table is made here, so every method can assume it exists.
    database_.ensure_schema("event_records", kSchema);
}

uint32_t EventLogStore::append(EventRecord record)
{
    return database_.transaction([&] {
        // The highest number is read and the new row inserted in one transaction; UNIQUE
        // (computer_id, log, record_number) makes a duplicate number fail rather than be stored
        // twice.
        auto newest = database_.query_one(
            "SELECT COALESCE(MAX(record_number), 0) FROM event_records WHERE computer_id = ? AND log = ?", computerId_,
            log_);
        // COALESCE gives 0 for an empty log, so the first record is 1; after clear() numbering
        // starts again at 1.
        auto number = static_cast<uint32_t>(newest->integer(0) + 1);
        database_.run("INSERT INTO event_records (computer_id, log, record_number, time_generated, time_written, "
                      "event_id, event_type, category, source, computer_name, string_count, strings, data) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      computerId_, log_, number, machine::to_unix_micros(record.time_generated),
                      machine::to_unix_micros(record.time_written), record.event_id, record.event_type,
                      record.category, record.source, record.computer, static_cast<int64_t>(record.strings.size()),
                      join_strings(record.strings), record.data);
        return number;
    });
}

std::vector<EventRecord> EventLogStore::list(const std::optional<std::string>& source)
{
    std::vector<EventRecord> records;
    each(source, [&](EventRecord&& record) { records.push_back(std::move(record)); });
    return records;
}

void EventLogStore::each(const std::optional<std::string>& source, const std::function<void(EventRecord&&)>& visit,
                         const DamagedRowVisit& damaged)
{
    auto statement = database_.prepare(std::string(kRecordColumns) +
                                       "WHERE computer_id = ? AND log = ? "
                                       "AND (? IS NULL OR source = ? COLLATE NOCASE) ORDER BY record_number");
    statement.bind_all(computerId_, log_, source, source);
    statement.each_row([&](const machine::RowView& view) {
        machine::Row row = view.row();
        if (auto damage = damage_of(row)) {
            // A damaged row is skipped whether or not a callback is given; it never reaches visit.
            if (damaged) damaged(static_cast<uint32_t>(row.integer(0)), *damage);
            return;
        }
        visit(record_from(row));
    });
}

void EventLogStore::read_newest_below(int64_t below, const StoredRecordVisit& visit)
{
    // The bound is strict, so passing the number last handed out resumes just past that record.
    read_records(database_,
                 std::string(kRecordColumns) +
                     "WHERE computer_id = ? AND log = ? AND record_number < ? ORDER BY record_number DESC",
                 computerId_, log_, below, visit);
}

void EventLogStore::read_oldest_above(uint32_t above, const StoredRecordVisit& visit)
{
    // Likewise strict: passing 0 starts at record 1, the first one append gives.
    read_records(database_,
                 std::string(kRecordColumns) + "WHERE computer_id = ? AND log = ? AND record_number > ? ORDER BY record_number",
                 computerId_, log_, above, visit);
}

void EventLogStore::clear()
{
    // Deletes only this computer's rows for this log, leaving other logs and computers untouched.
    database_.transaction(
        [&] { database_.run("DELETE FROM event_records WHERE computer_id = ? AND log = ?", computerId_, log_); });
}

}  // namespace simhost::advapi
