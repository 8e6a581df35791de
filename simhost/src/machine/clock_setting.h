// The machine's clock setting as the database keeps it: real time, or a virtual clock
// anchored at a real instant and running at a rate (`simhost clock`).
#pragma once

#include <optional>

#include "machine/database.h"
#include "machine/machine_directory.h"

namespace simhost::machine {

std::optional<VirtualClockSetting> read_clock_setting(Database& database);
// Replaces the setting; a rate that is not above 0 is refused with DatabaseError.
void store_clock_setting(Database& database, const VirtualClockSetting& setting);
// Back to real time.
void clear_clock_setting(Database& database);

// The simulated instant a setting gives at real instant `real`.
clock::TimePoint simulated_time(const VirtualClockSetting& setting, std::chrono::system_clock::time_point real);

}  // namespace simhost::machine
