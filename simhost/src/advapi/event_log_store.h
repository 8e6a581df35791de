// The event logs of the machine's computers as the database keeps them: each record with
// the fields of the platform's event log record, numbered per computer and log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

// A record as the database holds it, read in place: valid only during the visit that
// gets it. The strings are UTF-8, each with its NUL, one after the other.
struct StoredEventRecord {
    uint32_t record_number = 0;
    int64_t time_generated = 0;  // microseconds since 1970
    int64_t time_written = 0;
    uint32_t event_id = 0;
    uint16_t event_type = 0;
    uint16_t category = 0;
    std::string_view source;
    std::string_view computer;
    int64_t string_count = 0;
    std::span<const std::byte> strings;
    std::span<const std::byte> data;
};
// Gets each record in turn; false ends the reading.
using StoredRecordVisit = std::function<bool(const StoredEventRecord&)>;

class EventLogStore {
public:
    EventLogStore(machine::Database& database, int64_t computerId, std::string log);

    // Appends the record with the log's next record number (one more than the newest, 1
    // for an empty log) and returns that number.
    uint32_t append(EventRecord record);
    // The records oldest first, of one source only when `source` is given (without regard to case).
    std::vector<EventRecord> list(const std::optional<std::string>& source = std::nullopt);
    // The records numbered below `below`, newest first, or above `above`, oldest first, to
    // `visit` until it says no more: one statement over the index, nothing copied.
    void read_newest_below(int64_t below, const StoredRecordVisit& visit);
    void read_oldest_above(uint32_t above, const StoredRecordVisit& visit);
    void clear();

private:
    machine::Database& database_;
    int64_t computerId_;
    std::string log_;
};

}  // namespace simhost::advapi
