// Calendar walks over one month: at most 31 steps, nothing allocated.
#include "calendar_rules.h"

namespace {

const WORD rgcDaysPerMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

BOOL FIsWeekday(WORD wDayOfWeek) { return wDayOfWeek >= 1 && wDayOfWeek <= 5; }
BOOL FIsWeekendDay(WORD wDayOfWeek) { return wDayOfWeek == 0 || wDayOfWeek == 6; }

template <typename Qualifies>
WORD CountToDate(const SYSTEMTIME* lpst, Qualifies fQualifies)
{
    WORD cDays = 0;
    WORD wDayOfWeek = lpst->wDayOfWeek;
    for (WORD wDay = lpst->wDay; wDay >= 1; wDay--) {
        if (fQualifies(wDayOfWeek)) cDays++;
        wDayOfWeek = wDayOfWeek == 0 ? 6 : wDayOfWeek - 1;
    }
    return cDays;
}

template <typename Qualifies>
BOOL FIsLastOfMonth(const SYSTEMTIME* lpst, Qualifies fQualifies)
{
    if (!fQualifies(lpst->wDayOfWeek)) return FALSE;
    WORD cDays = CDaysInMonth(lpst);
    WORD wDayOfWeek = lpst->wDayOfWeek;
    for (WORD wDay = lpst->wDay + 1; wDay <= cDays; wDay++) {
        wDayOfWeek = wDayOfWeek == 6 ? 0 : wDayOfWeek + 1;
        if (fQualifies(wDayOfWeek)) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL FIsLeapYear(WORD wYear)
{
    return wYear % 4 == 0 && (wYear % 100 != 0 || wYear % 400 == 0);
}

WORD CDaysInMonth(const SYSTEMTIME* lpst)
{
    WORD wMonth = lpst->wMonth >= 1 && lpst->wMonth <= 12 ? lpst->wMonth : 1;
    return rgcDaysPerMonth[FIsLeapYear(lpst->wYear) ? 1 : 0][wMonth - 1];
}

WORD CountWeekdaysToDate(const SYSTEMTIME* lpst) { return CountToDate(lpst, FIsWeekday); }
WORD CountWeekendDaysToDate(const SYSTEMTIME* lpst) { return CountToDate(lpst, FIsWeekendDay); }
WORD CountGivenDaysToDate(const SYSTEMTIME* lpst, WORD wDayOfWeek)
{
    return CountToDate(lpst, [wDayOfWeek](WORD wDay) { return wDay == wDayOfWeek ? TRUE : FALSE; });
}

BOOL FIsLastWeekdayOfMonth(const SYSTEMTIME* lpst) { return FIsLastOfMonth(lpst, FIsWeekday); }
BOOL FIsLastWeekendDayOfMonth(const SYSTEMTIME* lpst) { return FIsLastOfMonth(lpst, FIsWeekendDay); }
BOOL FIsLastGivenDayOfMonth(const SYSTEMTIME* lpst, WORD wDayOfWeek)
{
    return FIsLastOfMonth(lpst, [wDayOfWeek](WORD wDay) { return wDay == wDayOfWeek ? TRUE : FALSE; });
}
