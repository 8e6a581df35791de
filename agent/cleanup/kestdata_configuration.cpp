// The KestData callback: the layout check, the daily, weekly and monthly set-up of the
// schedule state and the event that tells the administrator which schedule now holds.
#include "kestdata_configuration.h"

#include <cstdio>
#include <cstring>

#include "engine_codes.h"
#include "event_log_writer.h"

ScheduleState g_schedule;
char g_szMessage[cchMessageBuffer];

namespace {

// The longest schedule line, weekly or monthly with an eleven-character interval, is 62
// characters; the longest monthly day text, "second weekend day", 18.
constexpr size_t cchScheduleLine = 62 + 1;
constexpr size_t cchDayText = 18 + 1;

const char szInvalidConfig[] = "Invalid extension data. Please configure the Sorvane Agent.";

// The type the engine reads at a position of the array; 0 where any type may stand.
ULONG UlExpectedType(ULONG iValue)
{
    if (iValue == iKestScheduleKind) return PT_STRING8;
    if (iValue >= iKestMonday && iValue <= iKestFixedDayMode) return PT_BOOLEAN;
    if (iValue >= iKestServer && iValue <= iKestSeparator) return PT_STRING8;
    if (iValue == cKestFixedValues) return 0;
    if (iValue >= iKestFirstContainer) return PT_STRING8;
    return PT_LONG;
}

BOOL FValueHasType(const SPropValue& value, ULONG ulType)
{
    if (PROP_TYPE(value.ulPropTag) != ulType) return FALSE;
    return ulType != PT_STRING8 || value.Value.lpszA != nullptr;
}

// The array holds every value the engine reads, each of the type it is read as. The
// container count is checked against the length without wrapping.
BOOL FIsUsableLayout(ULONG cValues, const SPropValue* lpProps)
{
    if (cValues < cKestFixedValues || lpProps == nullptr) return FALSE;
    for (ULONG i = 0; i < cKestFixedValues; i++)
        if (!FValueHasType(lpProps[i], UlExpectedType(i))) return FALSE;
    ULONG cContainers = lpProps[iKestContainerCount].Value.ul;
    if (cContainers == 0) return TRUE;
    if (cValues < iKestFirstContainer || cContainers > cValues - iKestFirstContainer) return FALSE;
    for (ULONG i = 0; i < cContainers; i++)
        if (!FValueHasType(lpProps[iKestFirstContainer + i], PT_STRING8)) return FALSE;
    return TRUE;
}

LPCSTR SzOrdinalWord(ULONG ulOrdinal)
{
    static const LPCSTR rgpsz[] = {"first", "second", "third", "forth"};
    return ulOrdinal < 4 ? rgpsz[ulOrdinal] : "last";
}

LPCSTR SzDayKindWord(ULONG ulDayKind)
{
    static const LPCSTR rgpsz[] = {"day",     "weekday",   "weekend day", "sunday", "monday",
                                   "tuesday", "wednesday", "thursday",    "friday", "saturday"};
    return ulDayKind < 10 ? rgpsz[ulDayKind] : "sunday";
}

void SetUpDaily(const SPropValue* lpProps)
{
    g_schedule.ulKind = ulScheduleDaily;
    g_schedule.ulDailyInterval = lpProps[iKestDailyInterval].Value.ul;
    g_schedule.cDays = 0;

    char szLine[cchScheduleLine];
    snprintf(szLine, sizeof(szLine), "Scheduled for intervals of %d day(s) at %02d:%02d hours.",
             static_cast<LONG>(g_schedule.ulDailyInterval), g_schedule.wRunHour, g_schedule.wRunMinute);
    snprintf(g_szMessage, sizeof(g_szMessage), "%s\r\n%s", "Configuration changed to a daily schedule.", szLine);
}

void SetUpWeekly(const SPropValue* lpProps)
{
    // An interval of 0 would never come round; like the daily and monthly ones it means
    // every time. The event names the interval as configured.
    LONG lInterval = lpProps[iKestWeeklyInterval].Value.l;
    g_schedule.ulKind = ulScheduleWeekly;
    g_schedule.ulWeeklyInterval = lInterval == 0 ? 1 : static_cast<ULONG>(lInterval);
    g_schedule.cWeeks = 0;
    // Sunday is bit 0, as the local clock numbers the days; Monday to Saturday follow it.
    g_schedule.ulDayMask = lpProps[iKestSunday].Value.b != 0 ? 1u : 0u;
    for (ULONG iDay = 0; iDay < 6; iDay++)
        if (lpProps[iKestMonday + iDay].Value.b != 0) g_schedule.ulDayMask |= 1u << (iDay + 1);

    static const LPCSTR rgpszDayLines[] = {"\r\n\tSunday",   "\r\n\tMonday", "\r\n\tTuesday", "\r\n\tWednesday",
                                           "\r\n\tThurdsay", "\r\n\tFriday", "\r\n\tSaturday"};
    char szDays[cchDayListBuffer] = "Which days of the week?";
    for (ULONG iDay = 0; iDay < 7; iDay++)
        if (g_schedule.ulDayMask & (1u << iDay)) strncat(szDays, rgpszDayLines[iDay], sizeof(szDays) - strlen(szDays) - 1);

    char szLine[cchScheduleLine];
    snprintf(szLine, sizeof(szLine), "Scheduled for intervals of %d week(s) at %02d:%02d hours.", lInterval,
             g_schedule.wRunHour, g_schedule.wRunMinute);
    snprintf(g_szMessage, sizeof(g_szMessage), "%s\r\n%s\r\n%s", "Configuration changed to a weekly schedule.", szLine,
             szDays);
}

void SetUpMonthly(const SPropValue* lpProps)
{
    g_schedule.ulKind = ulScheduleMonthly;
    g_schedule.ulMonthlyInterval = 0;
    g_schedule.cMonths = 0;
    g_schedule.ulDayN = 0;
    g_schedule.ulDayKind = 0;
    g_schedule.ulOrdinal = 0;
    g_schedule.ulCurrentMonth = 0;
    g_schedule.ulLastRunMonth = 0;

    char szDay[cchDayText];
    if (lpProps[iKestFixedDayMode].Value.b != 0) {
        g_schedule.ulDayN = lpProps[iKestDayN].Value.ul;
        g_schedule.ulMonthlyInterval = lpProps[iKestFixedDayInterval].Value.ul;
        snprintf(szDay, sizeof(szDay), "%d day", static_cast<LONG>(g_schedule.ulDayN));
    } else {
        g_schedule.ulOrdinal = lpProps[iKestOrdinal].Value.ul;
        g_schedule.ulDayKind = lpProps[iKestDayKind].Value.ul;
        g_schedule.ulMonthlyInterval = lpProps[iKestOrdinalInterval].Value.ul;
        snprintf(szDay, sizeof(szDay), "%s %s", SzOrdinalWord(g_schedule.ulOrdinal),
                 SzDayKindWord(g_schedule.ulDayKind));
    }

    char szLine[cchScheduleLine];
    snprintf(szLine, sizeof(szLine), "Scheduled for intervals of %d month(s) at %02d:%02d hours",
             static_cast<LONG>(g_schedule.ulMonthlyInterval), g_schedule.wRunHour, g_schedule.wRunMinute);
    snprintf(g_szMessage, sizeof(g_szMessage), "%s\r\n%s on the %s of the month",
             "Configuration changed to a monthly schedule.", szLine, szDay);
}

}  // namespace

HRESULT HrOnConfigurationChanged(ULONG_PTR ulContext, LPCWSTR lpwszSection, ULONG cValues, LPSPropValue lpProps)
{
    if (cValues == 0 || !FIsUsableLayout(cValues, lpProps)) {
        LogAgentEvent(EVENT_AGENT_ERROR, 1, szInvalidConfig, 0);
        return E_AGENT_INVALID_CONFIG;
    }

    MAPIFreeBuffer(g_schedule.lpConfigValues);
    g_schedule.lpConfigValues = lpProps;

    LPCSTR pszKind = lpProps[iKestScheduleKind].Value.lpszA;
    if (lstrcmpiA(pszKind, "Daily") == 0)
        SetUpDaily(lpProps);
    else if (lstrcmpiA(pszKind, "Weekly") == 0)
        SetUpWeekly(lpProps);
    else
        SetUpMonthly(lpProps);

    // The next tick inside the run window evaluates afresh, even on a day already done.
    g_schedule.stLastEvaluated = SYSTEMTIME{};

    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, g_szMessage, 0);
    return S_OK;
}
