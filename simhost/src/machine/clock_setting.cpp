/*
 * Stores one virtual clock setting as the single clock_setting row (id 1), with both anchors in
 * microseconds since the Unix epoch. It also computes simulated time from that setting.
 */
#include "machine/clock_setting.h"

#include "machine/computers.h"
#include "machine/iso_time.h"

namespace simhost::machine {

std::optional<VirtualClockSetting> read_clock_setting(Database& database)
{
    ensure_machine_schema(database);
    auto row = database.query_one("SELECT simulated_anchor_us, real_anchor_us, rate FROM clock_setting WHERE id = 1");
    // No row means the machine runs on real time.
    if (!row) return std::nullopt;
    VirtualClockSetting setting;
    setting.simulated_at_anchor = from_unix_micros(row->integer(0));
    setting.real_anchor = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(row->integer(1))));
    setting.rate = row->real(2);
    return setting;
}

void store_clock_setting(Database& database, const VirtualClockSetting& setting)
{
    // The test is written with ! so that a NaN rate, for which every comparison is false, is
    // refused too.
    if (!(setting.rate > 0)) throw DatabaseError("the clock rate must be above 0");
    ensure_machine_schema(database);
    auto realMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(setting.real_anchor.time_since_epoch()).count();
    database.transaction([&] {
        database.run("INSERT OR REPLACE INTO clock_setting (id, simulated_anchor_us, real_anchor_us, rate) "
                     "VALUES (1, ?, ?, ?)",
                     to_unix_micros(setting.simulated_at_anchor), static_cast<int64_t>(realMicros), setting.rate);
    });
}

void clear_clock_setting(Database& database)
{
    ensure_machine_schema(database);
    database.transaction([&] { database.run("DELETE FROM clock_setting"); });
}

clock::TimePoint simulated_time(const VirtualClockSetting& setting, std::chrono::system_clock::time_point real)
{
    auto elapsed = std::chrono::duration<double, std::nano>(real - setting.real_anchor) * setting.rate;
    // Real time since the anchor is scaled by the rate in double nanoseconds. At rate 2, 10 s
    // after real_anchor gives 20 s after simulated_at_anchor, and an instant before the anchor
    // gives one before it.
    return setting.simulated_at_anchor + std::chrono::duration_cast<clock::Duration>(elapsed);
}

}  // namespace simhost::machine
