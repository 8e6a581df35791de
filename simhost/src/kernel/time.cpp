/*
 * Answers the platform's time calls from simhost::clock::now(), so they follow whatever that clock
 * reports. GetTickCount gives milliseconds since the first reading. The local and UTC calendar
 * times are split into SYSTEMTIME fields, and the file time becomes a 64-bit tick count split into
 * two halves.
 */
#include <ctime>

#include "simhost/clock.h"
#include "simhost/kernel.h"

namespace {

// The tick count starts at the program's first time read; only its differences matter.
const simhost::clock::TimePoint& process_start()
{
    static const simhost::clock::TimePoint start = simhost::clock::now();
    return start;
}

void fill(LPSYSTEMTIME out, const simhost::clock::LocalTime& parts)
{
    out->wYear = static_cast<WORD>(parts.year);
    out->wMonth = static_cast<WORD>(parts.month);
    out->wDayOfWeek = static_cast<WORD>(parts.day_of_week);
    out->wDay = static_cast<WORD>(parts.day);
    out->wHour = static_cast<WORD>(parts.hour);
    out->wMinute = static_cast<WORD>(parts.minute);
    out->wSecond = static_cast<WORD>(parts.second);
    out->wMilliseconds = static_cast<WORD>(parts.millisecond);
}

}  // namespace

DWORD GetTickCount()
{
    auto elapsed = simhost::clock::now() - process_start();
    // The cast to DWORD keeps the count modulo 2^32, so it wraps to 0 after about 49.7 days.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void GetLocalTime(LPSYSTEMTIME time)
{
    fill(time, simhost::clock::to_local(simhost::clock::now()));
}

void GetSystemTime(LPSYSTEMTIME time)
{
    auto sinceEpoch = simhost::clock::now().time_since_epoch();
    // floor, not truncation, keeps the remainder non-negative: 1500 ms gives 1 s and 500 ms.
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    gmtime_r(&whole, &parts);
    int millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count());
    fill(time, {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday, parts.tm_hour, parts.tm_min,
                parts.tm_sec, millis});
}

void GetSystemTimeAsFileTime(LPFILETIME time)
{
    auto ticks = simhost::clock::now().time_since_epoch().count() + simhost::clock::kFileTimeTicksBefore1970;
    // Example: ticks 0x100000005 give a low half of 5 and a high half of 1.
    time->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}
