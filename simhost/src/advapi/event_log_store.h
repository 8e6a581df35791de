// The event logs of the machine's computers as the database keeps them: each record with
// the fields of the platform's event log record, numbered per computer and log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"
#include "simhost/clock.h"

namespace simhost::advapi {

// The logs every computer has; names are matched without regard to case.
std::optional<std::string> canonical_log_name(std::string_view name);

struct EventRecord {
    uint32_t record_number = 0;
    clock::TimePoint time_generated{};
    clock::TimePoint time_written{};
    uint32_t event_id = 0;
    uint16_t event_type = 0;
    uint16_t category = 0;
    std::string source;
    std::string computer;  // the name of the computer that wrote it
    std::vector<std::string> strings;
    machine::Blob data;
};

class EventLogStore {
public:
    EventLogStore(machine::Database& database, int64_t computerId, std::string log);

    // Appends the record with the log's next record number (one more than the newest, 1
    // for an empty log) and returns that number.
    uint32_t append(EventRecord record);
    // The records oldest first, of one source only when `source` is given (without regard to case).
    std::vector<EventRecord> list(const std::optional<std::string>& source = std::nullopt);
    // The same records handed to `visit` one at a time as they are read, none kept, so that
    // a listing of any length takes the memory of one record.
    void each(const std::optional<std::string>& source, const std::function<void(EventRecord&&)>& visit);
    // At most `limit` records, newest first, of those numbered below `below`.
    std::vector<EventRecord> newest_below(int64_t below, std::size_t limit);
    // At most `limit` records, oldest first, of those numbered above `above`.
    std::vector<EventRecord> oldest_above(uint32_t above, std::size_t limit);
    void clear();

private:
    machine::Database& database_;
    int64_t computerId_;
    std::string log_;
};

}  // namespace simhost::advapi
