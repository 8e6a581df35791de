/*
 * Formats a time only as the English (United States) short time. It accepts only the default
 * locales, with no flags and no format string of the caller's own; any other request is reported
 * unsupported and returns 0. A size of 0 asks for the length needed, terminator included.
 */
#include <cstdio>
#include <cstring>

#include "common/unsupported_call.h"
#include "simhost/faults.h"
#include "simhost/locale.h"

int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR timeText, int size)
{
    if (locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_USER_DEFAULT) {
        simhost::report_unsupported("GetTimeFormatA", "a locale other than the system or user default");
        return 0;
    }
    if (flags != 0 || format != nullptr) {
        simhost::report_unsupported("GetTimeFormatA", "flags or a format string of the caller's own");
        return 0;
    }
    if (auto fault = simhost::faults::take("GetTimeFormatA")) {
        SetLastError(fault->error);
        return 0;
    }
    if (size < 0 || (size > 0 && timeText == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME now{};
    if (time == nullptr) {
        GetLocalTime(&now);
        time = &now;
    }
    if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59 || time->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // English (United States): "h:mm:ss tt".
    unsigned hour12 = time->wHour % 12 == 0 ? 12u : time->wHour % 12u;
    // The longest text, "12:59:59 PM", is 11 characters plus the terminator.
    char text[16];
    // wHour 0 gives 12 AM and 13 gives 1 PM, so 13:05:09 becomes "1:05:09 PM", which is 10
    // characters; needed is then 11.
    int length = std::snprintf(text, sizeof(text), "%u:%02u:%02u %s", hour12, static_cast<unsigned>(time->wMinute),
                               static_cast<unsigned>(time->wSecond), time->wHour < 12 ? "AM" : "PM");
    int needed = length + 1;
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(timeText, text, static_cast<size_t>(needed));
    return needed;
}
