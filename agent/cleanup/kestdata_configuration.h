// The agent's KestData configuration: the section callback that takes the values, the
// schedule state it sets up, and the one message buffer every schedule text is made in.
#pragma once

#include "simhost/kernel.h"
#include "simhost/mapi.h"

struct ConfigWatcher;

// Positions in the KestData value array.
inline constexpr ULONG iKestScheduleKind = 0;
inline constexpr ULONG iKestDailyInterval = 1;
inline constexpr ULONG iKestWeeklyInterval = 2;
inline constexpr ULONG iKestMonday = 3;  // Monday to Saturday follow, Sunday is 9
inline constexpr ULONG iKestSunday = 9;
inline constexpr ULONG iKestFixedDayMode = 10;
inline constexpr ULONG iKestDayN = 11;
inline constexpr ULONG iKestFixedDayInterval = 12;
inline constexpr ULONG iKestOrdinal = 13;
inline constexpr ULONG iKestDayKind = 14;
inline constexpr ULONG iKestOrdinalInterval = 15;
inline constexpr ULONG iKestServer = 16;
inline constexpr ULONG iKestOrganisation = 17;
inline constexpr ULONG iKestSite = 18;
inline constexpr ULONG iKestDelimiter = 19;
inline constexpr ULONG iKestSeparator = 20;
inline constexpr ULONG iKestContainerCount = 21;
inline constexpr ULONG iKestFirstContainer = 23;
// The fixed part of the array; the container entries need one value more before them.
inline constexpr ULONG cKestFixedValues = 22;

inline constexpr ULONG ulScheduleDaily = 0;
inline constexpr ULONG ulScheduleWeekly = 1;
inline constexpr ULONG ulScheduleMonthly = 2;

// The schedule shared by the configuration callback and the timer; window thread only.
struct ScheduleState {
    ULONG ulKind;             // ulScheduleDaily, ulScheduleWeekly or ulScheduleMonthly
    ULONG ulDailyInterval;
    ULONG cDays;              // evaluations counted toward the daily interval
    ULONG ulWeeklyInterval;
    ULONG cWeeks;             // weeks counted toward the weekly interval
    ULONG ulDayMask;          // bit n set: day n of the week (0 Sunday) is selected
    ULONG ulMonthlyInterval;
    ULONG cMonths;            // months counted toward the monthly interval
    ULONG ulDayN;             // fixed day of the month, 0 in ordinal mode
    ULONG ulDayKind;          // ordinal mode: 0 day, 1 weekday, 2 weekend day, 3..9 Sunday..Saturday
    ULONG ulOrdinal;          // ordinal mode: 0 first .. 3 fourth, 4 last
    ULONG ulCurrentMonth;     // month (1..12) of the last monthly evaluation
    ULONG ulLastRunMonth;     // month (1..12) of the last monthly run, without the year
    SYSTEMTIME stLastEvaluated;  // only year, month and day are compared
    BOOL fBusy;               // a rule, and with it a run, is in progress
    WORD wRunHour;            // the run window opens at wRunHour:wRunMinute, always 00:00
    WORD wRunMinute;
    UINT_PTR idTimer;         // the schedule timer, 0 while there is none
    ConfigWatcher* lpWatcher; // the open configuration watcher, null while there is none
    LPSPropValue lpConfigValues;  // the KestData values last accepted, owned; null while none
};

extern ScheduleState g_schedule;

// The longest text is the weekly one with all seven days and an eleven-character
// interval: 203 characters. The weekly day list alone is at most 94.
inline constexpr size_t cchMessageBuffer = 203 + 1;
inline constexpr size_t cchDayListBuffer = 94 + 1;
extern char g_szMessage[cchMessageBuffer];

// The KestData section callback (a ConfigSectionCallback). Accepts the values when they
// are laid out as the engine reads them, keeps them, sets up the schedule and logs it:
// S_OK, and the array is the engine's. Otherwise logs the invalid-data event and returns
// E_AGENT_INVALID_CONFIG with nothing changed; the caller keeps the array.
HRESULT HrOnConfigurationChanged(ULONG_PTR ulContext, LPCWSTR lpwszSection, ULONG cValues, LPSPropValue lpProps);
