// The calendar behind the monthly day rules: leap years, month lengths, and for weekdays,
// weekend days or one given day of the week, counts up to a date and last-day tests.
#pragma once

#include "simhost/kernel.h"

// The Gregorian rule.
BOOL FIsLeapYear(WORD wYear);
// Days in the month of the date (1 to 12), February by the leap rule.
WORD CDaysInMonth(const SYSTEMTIME* lpstToday);

// The days of the kind from day 1 of the month up to the date, both included.
WORD CountWeekdaysToDate(const SYSTEMTIME* lpstToday);
WORD CountWeekendDaysToDate(const SYSTEMTIME* lpstToday);
WORD CountGivenDaysToDate(const SYSTEMTIME* lpstToday, WORD wDayOfWeek);

// TRUE when the date is of the kind and no later day of its month is.
BOOL FIsLastWeekdayOfMonth(const SYSTEMTIME* lpstToday);
BOOL FIsLastWeekendDayOfMonth(const SYSTEMTIME* lpstToday);
BOOL FIsLastGivenDayOfMonth(const SYSTEMTIME* lpstToday, WORD wDayOfWeek);
