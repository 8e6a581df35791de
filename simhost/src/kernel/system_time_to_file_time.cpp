/*
 * SystemTimeToFileTime turns a calendar time into the count of 100-nanosecond ticks since
 * 1601-01-01, stored as two 32-bit halves. wDayOfWeek is not read.
 */
#include <chrono>

#include "simhost/faults.h"
#include "simhost/kernel.h"

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;

bool valid(const SYSTEMTIME& time)
{
    using namespace std::chrono;
    if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12) return false;
    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) return false;
    year_month_day date{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
    // date.ok rejects days the month lacks, such as February 29 in 1900.
    return time.wDay >= 1 && date.ok();
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    using namespace std::chrono;
    if (auto fault = simhost::faults::take("SystemTimeToFileTime")) {
        SetLastError(fault->error);
        return FALSE;
    }
    if (systemTime == nullptr || fileTime == nullptr || !valid(*systemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    constexpr sys_days fileTimeEpoch = year{1601} / January / 1;
    sys_days date = year{systemTime->wYear} / month{systemTime->wMonth} / day{systemTime->wDay};
    int64_t milliseconds = duration_cast<std::chrono::milliseconds>(date - fileTimeEpoch).count() +
                           ((systemTime->wHour * 60 + systemTime->wMinute) * 60 + systemTime->wSecond) * 1000LL +
                           systemTime->wMilliseconds;
    // For 1601-01-02 00:00:00.000, 86,400,000 ms times 10,000 gives 864,000,000,000 ticks, which
    // is high 201 and low 711,573,504. The end of 30827 comes to about 9.2231e18 ticks, under the
    // int64 maximum of about 9.2234e18.
    auto ticks = static_cast<uint64_t>(milliseconds * kTicksPerMillisecond);
    fileTime->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}
