// The agent's clock of decisions: a five-minute thread timer that refreshes the
// configuration on every tick and, once per local date shortly after midnight, asks the
// daily, weekly or monthly rule whether a cleanup run is due.
#pragma once

#include "simhost/kernel.h"
#include "simhost/user.h"

inline constexpr UINT cmsScheduleTick = 300000;
// The run window: the minutes after the run time in which a tick still evaluates.
inline constexpr ULONG cMinutesRunWindow = 10;

// Sets the timer, opens the configuration watcher on the agent session and subscribes
// to "KestData". On failure everything is undone and the failing step's code returned.
HRESULT HrStartSchedule();
// Kills the timer, closes the watcher and frees the held configuration.
void StopSchedule();
void ScheduleTimerProc(HWND hwnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);

void CheckDailySchedule();
void CheckWeeklySchedule(const SYSTEMTIME* lpstNow);
void CheckMonthlySchedule(const SYSTEMTIME* lpstNow);
// TRUE when the ordinal day rule was due and the cleanup has run.
BOOL FCheckMonthlyDayRule(const SYSTEMTIME* lpstNow);
