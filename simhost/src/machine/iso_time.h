// ISO 8601 text for simulated instants, as the tool prints and reads them, and the integer
// form (microseconds since 1970 UTC) in which the machine database keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simhost/clock.h"

namespace simhost::machine {

int64_t to_unix_micros(clock::TimePoint time);
clock::TimePoint from_unix_micros(int64_t micros);

// The platform's file time of an instant: 100 ns units since 1601-01-01 UTC.
int64_t to_file_time(clock::TimePoint time);
clock::TimePoint from_file_time(int64_t fileTime);

// "2024-03-11T23:59:30" (seconds optional fraction ".fff" allowed) read as local time of the
// machine's time zone; nullopt when the text is not such a date and time.
std::optional<clock::TimePoint> parse_local_iso(std::string_view text);
// The same form read as UTC, with or without a final "Z".
std::optional<clock::TimePoint> parse_utc_iso(std::string_view text);
// "2024-03-11T23:59:30Z" (UTC), or with milliseconds "2024-03-11T23:59:30.125Z".
std::string format_utc_iso(clock::TimePoint time, bool milliseconds = false);
// "2024-03-11T23:59:30" in the machine's time zone.
std::string format_local_iso(clock::TimePoint time);

}  // namespace simhost::machine
