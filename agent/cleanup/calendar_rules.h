// The calendar of the monthly day rules: leap years, month lengths, and for weekdays,
// weekend days or one given day of the week, counts up to today and last-day tests.
#pragma once

#include "simhost/kernel.h"

BOOL FIsLeapYear(WORD wYear);
// Days in the month of the date, by the days table and the leap rule.
WORD CDaysInMonth(const SYSTEMTIME* lpst);

// The qualifying days from day 1 of the month up to today, today included.
WORD CountWeekdaysToDate(const SYSTEMTIME* lpst);
WORD CountWeekendDaysToDate(const SYSTEMTIME* lpst);
WORD CountGivenDaysToDate(const SYSTEMTIME* lpst, WORD wDayOfWeek);

// TRUE when today qualifies and no later day of the month does.
BOOL FIsLastWeekdayOfMonth(const SYSTEMTIME* lpst);
BOOL FIsLastWeekendDayOfMonth(const SYSTEMTIME* lpst);
BOOL FIsLastGivenDayOfMonth(const SYSTEMTIME* lpst, WORD wDayOfWeek);
