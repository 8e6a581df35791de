// Each walk covers one month at most, 31 steps, and allocates nothing: it runs inside
// the timer tick on the window thread.
#include "calendar_rules.h"

namespace {

// Row 0 holds common years and row 1 leap years, indexed by wMonth - 1, so wMonth must be 1 to 12.
const WORD rgcDaysPerMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Days of the week as the local clock numbers them: 0 Sunday to 6 Saturday.
WORD WPreviousDayOfWeek(WORD wDayOfWeek) { return wDayOfWeek == 0 ? 6 : wDayOfWeek - 1; }
WORD WNextDayOfWeek(WORD wDayOfWeek) { return wDayOfWeek == 6 ? 0 : wDayOfWeek + 1; }

// The three predicates take the local day-of-week numbering. A weekday is 1 to 5, a weekend day is
// 0 or 6, and GivenDayKind matches one stored value.
struct WeekdayKind {
    BOOL operator()(WORD wDayOfWeek) const { return wDayOfWeek >= 1 && wDayOfWeek <= 5; }
};
struct WeekendDayKind {
    BOOL operator()(WORD wDayOfWeek) const { return wDayOfWeek == 0 || wDayOfWeek == 6; }
};
struct GivenDayKind {
    WORD wGiven;
    BOOL operator()(WORD wDayOfWeek) const { return wDayOfWeek == wGiven; }
};

// Walks back from today's date to day 1, stepping the day of the week back once per day. For
// example, if the 3rd is a Wednesday (3), it checks 3, 2 and 1, which counts 3 weekdays.
template <typename Kind>
WORD CountKindToDate(const SYSTEMTIME* lpstToday, Kind fQualifies)
{
    WORD cDays = 0;
    WORD wDayOfWeek = lpstToday->wDayOfWeek;
    for (WORD wDay = lpstToday->wDay; wDay >= 1; wDay--) {
        if (fQualifies(wDayOfWeek)) cDays++;
        wDayOfWeek = WPreviousDayOfWeek(wDayOfWeek);
    }
    return cDays;
}

// Fails at once if today is not of the kind. Otherwise it steps forward through the rest of the
// month. For example, if Friday is the 30th of a 31-day month, the 31st is a Saturday, so Friday
// is the last weekday.
template <typename Kind>
BOOL FIsLastKindOfMonth(const SYSTEMTIME* lpstToday, Kind fQualifies)
{
    if (!fQualifies(lpstToday->wDayOfWeek)) return FALSE;
    const WORD cDays = CDaysInMonth(lpstToday);
    WORD wDayOfWeek = lpstToday->wDayOfWeek;
    for (WORD wDay = lpstToday->wDay + 1; wDay <= cDays; wDay++) {
        wDayOfWeek = WNextDayOfWeek(wDayOfWeek);
        if (fQualifies(wDayOfWeek)) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL FIsLeapYear(WORD wYear)
{
    // A year divisible by 100 is a leap year only when it is also divisible by 400.
    return wYear % 4 == 0 && (wYear % 100 != 0 || wYear % 400 == 0);
}

WORD CDaysInMonth(const SYSTEMTIME* lpstToday)
{
    return rgcDaysPerMonth[FIsLeapYear(lpstToday->wYear) ? 1 : 0][lpstToday->wMonth - 1];
}

WORD CountWeekdaysToDate(const SYSTEMTIME* lpstToday) { return CountKindToDate(lpstToday, WeekdayKind{}); }
WORD CountWeekendDaysToDate(const SYSTEMTIME* lpstToday) { return CountKindToDate(lpstToday, WeekendDayKind{}); }
WORD CountGivenDaysToDate(const SYSTEMTIME* lpstToday, WORD wDayOfWeek)
{
    return CountKindToDate(lpstToday, GivenDayKind{wDayOfWeek});
}

BOOL FIsLastWeekdayOfMonth(const SYSTEMTIME* lpstToday) { return FIsLastKindOfMonth(lpstToday, WeekdayKind{}); }
BOOL FIsLastWeekendDayOfMonth(const SYSTEMTIME* lpstToday)
{
    return FIsLastKindOfMonth(lpstToday, WeekendDayKind{});
}
BOOL FIsLastGivenDayOfMonth(const SYSTEMTIME* lpstToday, WORD wDayOfWeek)
{
    return FIsLastKindOfMonth(lpstToday, GivenDayKind{wDayOfWeek});
}
