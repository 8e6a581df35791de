// The agent's schedule: a five-minute thread timer that refreshes the configuration on
// every tick and, once per local date shortly after midnight, asks the day rule for a run.
#pragma once

#include <cstddef>

#include "simhost/kernel.h"
#include "simhost/user.h"

inline constexpr UINT cmsScheduleTick = 300000;
// A tick evaluates while the minutes since the run time are at most this many.
inline constexpr LONG cMinutesRunWindow = 10;

// Sets the timer, opens the configuration watcher on the agent session and subscribes
// the KestData callback, which runs at once. On failure everything is undone and the
// failing step's code returned (E_FAIL when no timer could be set).
HRESULT HrStartSchedule();
// Kills the timer, closes the watcher and frees the held configuration.
void StopSchedule();
// The timer's procedure; window thread only, none of its arguments is read.
void ScheduleTimerProc(HWND hwnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);

// The rules of the three schedule kinds; each runs the cleanup when the day is due and
// otherwise logs why not.
void CheckDailySchedule();
void CheckWeeklySchedule(const SYSTEMTIME* lpstToday);
void CheckMonthlySchedule(const SYSTEMTIME* lpstToday);
// The monthly ordinal rule: TRUE when the day was due and the cleanup has run.
BOOL FCheckMonthlyDayRule(const SYSTEMTIME* lpstToday);
// The decision of the ordinal rule alone: TRUE when the day is due; otherwise the text
// to log is in pszWhyNot, empty when the rule passes the day silently (a day kind above 9).
BOOL FIsMonthlyDayDue(const SYSTEMTIME* lpstToday, LPSTR pszWhyNot, size_t cchWhyNot);
