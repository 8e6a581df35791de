/*
 * Converts simulated instants (clock::TimePoint) to and from three forms: microseconds since 1970,
 * platform file time, and ISO 8601 text. Both parsers go through parse_fields, which checks the
 * fixed layout and the range of every field. The UTC parser then builds the instant with timegm,
 * and the local parser uses clock::from_local; each adds the parsed fraction afterwards.
 * Formatting runs the other way, through gmtime_r for UTC or clock::to_local for local time.
 */
#include "machine/iso_time.h"

#include <cstdio>
#include <ctime>

namespace simhost::machine {
namespace {

// Reads exactly `digits` decimal digits at `position`.
std::optional<int> digits_at(std::string_view text, std::size_t position, std::size_t digits)
{
    // A text too short for the field yields nullopt rather than reading past its end.
    if (position + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = position; i < position + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool is_leap(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be within 1 to 12. parse_fields checks this before calling, because
    // its || stops at a bad month.
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

struct IsoFields {
    int year, month, day, hour, minute, second;
    clock::Duration fraction;
};

// YYYY-MM-DDTHH:MM:SS[.fffffffff], each field in its range.
std::optional<IsoFields> parse_fields(std::string_view text)
{
    // The first 19 characters have a fixed layout. Date and time may be separated by "T" or by a
    // space.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
    auto hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // A year before 1601 is refused, and so is a day the month lacks: 2023-02-29 fails, 2024-02-29
    // passes.
    if (*year < 1601 || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59)
        return std::nullopt;
    clock::Duration fraction{};
    if (text.size() > 19) {
        // After the seconds only a "." followed by one to nine digits is accepted, giving a total
        // length of 21 to 29.
        if (text[19] != '.' || text.size() == 20 || text.size() > 29) return std::nullopt;
        auto digits = text.substr(20);
        int64_t nanos = 0;
        // Missing digits count as zeros, so ".125" becomes 125000000 ns. That value is then
        // floored to the clock's resolution.
        for (std::size_t i = 0; i < 9; ++i) {
            int digit = 0;
            if (i < digits.size()) {
                if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
                digit = digits[i] - '0';
            }
            nanos = nanos * 10 + digit;
        }
        fraction = std::chrono::floor<clock::Duration>(std::chrono::nanoseconds(nanos));
    }
    return IsoFields{*year, *month, *day, *hour, *minute, *second, fraction};
}

}  // namespace

int64_t to_unix_micros(clock::TimePoint time)
{
    // duration_cast truncates toward zero, so anything finer than a microsecond is dropped.
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

clock::TimePoint from_unix_micros(int64_t micros)
{
    return clock::TimePoint(std::chrono::duration_cast<clock::Duration>(std::chrono::microseconds(micros)));
}

int64_t to_file_time(clock::TimePoint time)
{
    // The clock's tick count is added to kFileTimeTicksBefore1970 without conversion, so the two
    // are taken to be in the same units.
    return time.time_since_epoch().count() + clock::kFileTimeTicksBefore1970;
}

clock::TimePoint from_file_time(int64_t fileTime)
{
    return clock::TimePoint(clock::Duration(fileTime - clock::kFileTimeTicksBefore1970));
}

std::optional<clock::TimePoint> parse_utc_iso(std::string_view text)
{
    // Only one trailing "Z" is removed; the rest must match the plain form.
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    auto fields = parse_fields(text);
    if (!fields) return std::nullopt;
    std::tm utc{};
    utc.tm_year = fields->year - 1900;
    utc.tm_mon = fields->month - 1;
    utc.tm_mday = fields->day;
    utc.tm_hour = fields->hour;
    utc.tm_min = fields->minute;
    utc.tm_sec = fields->second;
    // timegm reads the fields as UTC regardless of the process's time zone.
    return clock::TimePoint(std::chrono::seconds(timegm(&utc))) + fields->fraction;
}

std::optional<clock::TimePoint> parse_local_iso(std::string_view text)
{
    auto fields = parse_fields(text);
    if (!fields) return std::nullopt;
    return clock::from_local(fields->year, fields->month, fields->day, fields->hour, fields->minute, fields->second) +
           fields->fraction;
}

std::string format_utc_iso(clock::TimePoint time, bool milliseconds)
{
    // Flooring keeps the milliseconds non-negative before 1970. For example, 0.5 s before the
    // epoch gives seconds −1 and 500 ms.
    auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time - seconds).count();
    std::time_t whole = static_cast<std::time_t>(seconds.time_since_epoch().count());
    std::tm utc{};
    // gmtime_r fills the caller's struct rather than a shared one.
    gmtime_r(&whole, &utc);
    char buffer[48];
    if (milliseconds)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

std::string format_local_iso(clock::TimePoint time)
{
    auto local = clock::to_local(time);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", local.year, local.month, local.day,
                  local.hour, local.minute, local.second);
    return buffer;
}

}  // namespace simhost::machine
