// The schedule timer and the day rules. Every text goes through the engine's message
// buffer and is logged as information, but for the failed refresh.
#include "schedule.h"

#include <cstdio>

#include "agent_session.h"
#include "calendar_rules.h"
#include "config_watcher.h"
#include "event_log_writer.h"
#include "kestdata_configuration.h"
#include "mailbox_run.h"

namespace {

void LogInformation(LPCSTR pszText)
{
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, pszText, 0);
}

// Texts of the ordinal rule for the day kinds that go by the day of the week.
struct DayKindTexts {
    LPCSTR pszNotQualifying;
    LPCSTR pszNotLast;
    LPCSTR pszPassed;
    LPCSTR pszRemaining;
};

const DayKindTexts rgDayKindTexts[] = {
    {"Today is not a weekday of the monthly schedule.", "Today is not the last weekday of the monthly schedule.",
     "Specified weekday of monthly schedule already passed.", "%d weekday(s) remaining for the monthly schedule."},
    {"Today is not a weekend day of the monthly schedule.",
     "Today is not the last weekend day of the monthly schedule.",
     "Specified weekend day of monthly schedule already passed.",
     "%d weekend day(s) remaining for the monthly schedule."},
    {"Today is not the scheduled day of the monthly schedule.",
     "Today is not the last specified day of the monthly schedule.",
     "Specified day of monthly schedule already passed.",
     "%d week(s) remaining for the specified day of the monthly schedule."},
};

const char szNotScheduledDay[] = "Today is not the scheduled day of the monthly schedule.";

BOOL FQualifies(ULONG ulDayKind, WORD wDayOfWeek)
{
    if (ulDayKind == 1) return wDayOfWeek >= 1 && wDayOfWeek <= 5;
    if (ulDayKind == 2) return wDayOfWeek == 0 || wDayOfWeek == 6;
    return wDayOfWeek == ulDayKind - 3;
}

}  // namespace

HRESULT HrStartSchedule()
{
    if (g_schedule.idTimer == 0) {
        g_schedule.idTimer = SetTimer(nullptr, 0, cmsScheduleTick, ScheduleTimerProc);
        if (g_schedule.idTimer == 0) {
            StopSchedule();
            return E_FAIL;
        }
    }
    HRESULT hr = HrOpenConfigWatcher(g_lpAgentSession, 0, &g_schedule.lpWatcher);
    if (SUCCEEDED(hr)) hr = HrWatchConfigSection(g_schedule.lpWatcher, "KestData", HrOnConfigurationChanged, 0);
    if (FAILED(hr)) {
        StopSchedule();
        return hr;
    }
    return S_OK;
}

void StopSchedule()
{
    if (g_schedule.idTimer != 0) {
        KillTimer(nullptr, g_schedule.idTimer);
        g_schedule.idTimer = 0;
    }
    if (g_schedule.lpWatcher != nullptr) {
        HrCloseConfigWatcher(g_schedule.lpWatcher);
        g_schedule.lpWatcher = nullptr;
    }
    MAPIFreeBuffer(g_schedule.lpConfigValues);
    g_schedule.lpConfigValues = nullptr;
}

void ScheduleTimerProc(HWND hwnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime)
{
    SYSTEMTIME stNow;
    GetLocalTime(&stNow);
    // A tick dispatched from inside a run must not start another.
    if (g_schedule.fBusy) return;
    if (FAILED(HrRefreshConfigWatcher(g_schedule.lpWatcher))) {
        LogAgentEvent(EVENT_AGENT_ERROR, 1, "Unable to query configuration data.", 0);
        return;
    }
    const SYSTEMTIME& stLast = g_schedule.stLastEvaluated;
    if (stLast.wYear == stNow.wYear && stLast.wMonth == stNow.wMonth && stLast.wDay == stNow.wDay) return;
    LONG cMinutes = (stNow.wHour * 60 + stNow.wMinute) - (g_schedule.wRunHour * 60 + g_schedule.wRunMinute);
    if (cMinutes > static_cast<LONG>(cMinutesRunWindow)) return;
    g_schedule.stLastEvaluated = stNow;

    g_schedule.fBusy = TRUE;
    if (g_schedule.ulKind == ulScheduleDaily)
        CheckDailySchedule();
    else if (g_schedule.ulKind == ulScheduleWeekly)
        CheckWeeklySchedule(&stNow);
    else
        CheckMonthlySchedule(&stNow);
    g_schedule.fBusy = FALSE;
}

void CheckDailySchedule()
{
    g_schedule.cDays++;
    if (g_schedule.cDays < g_schedule.ulDailyInterval) {
        snprintf(g_szMessage, sizeof(g_szMessage), "%d day(s) remaining for the daily schedule.",
                 static_cast<LONG>(g_schedule.ulDailyInterval - g_schedule.cDays));
        LogInformation(g_szMessage);
        return;
    }
    RunMailboxCleanup();
    g_schedule.cDays = 0;
}

void CheckWeeklySchedule(const SYSTEMTIME* lpstNow)
{
    if (lpstNow->wDayOfWeek == 0) {
        g_schedule.cWeeks++;
        if (g_schedule.cWeeks > g_schedule.ulWeeklyInterval) g_schedule.cWeeks = 1;
    }
    if (g_schedule.ulWeeklyInterval == 1) g_schedule.cWeeks = 1;
    LONG cRemaining = static_cast<LONG>(g_schedule.ulWeeklyInterval - g_schedule.cWeeks);
    if (g_schedule.ulDayMask & (1u << lpstNow->wDayOfWeek)) {
        if (g_schedule.cWeeks == g_schedule.ulWeeklyInterval) {
            RunMailboxCleanup();
            return;
        }
        snprintf(g_szMessage, sizeof(g_szMessage), "%d week(s) remaining for the weekly schedule.", cRemaining);
    } else {
        snprintf(g_szMessage, sizeof(g_szMessage), "%d week(s) remaining for the weekly schedule.%s", cRemaining,
                 " Today is not a scheduled week day.");
    }
    LogInformation(g_szMessage);
}

void CheckMonthlySchedule(const SYSTEMTIME* lpstNow)
{
    if (g_schedule.ulLastRunMonth == lpstNow->wMonth) {
        LogInformation("Monthly schedule already completed.");
        return;
    }
    if (g_schedule.ulCurrentMonth != lpstNow->wMonth) {
        g_schedule.cMonths++;
        g_schedule.ulCurrentMonth = lpstNow->wMonth;
    }
    if (g_schedule.ulMonthlyInterval == 1) g_schedule.cMonths = 1;
    if (g_schedule.cMonths < g_schedule.ulMonthlyInterval) {
        snprintf(g_szMessage, sizeof(g_szMessage), "%d months(s) remaining for the monthly schedule.",
                 static_cast<LONG>(g_schedule.ulMonthlyInterval - g_schedule.cMonths));
        LogInformation(g_szMessage);
        return;
    }
    if (g_schedule.ulDayN != 0) {
        if (lpstNow->wDay != g_schedule.ulDayN) {
            LogInformation(szNotScheduledDay);
            return;
        }
        RunMailboxCleanup();
    } else if (!FCheckMonthlyDayRule(lpstNow)) {
        return;
    }
    g_schedule.cMonths = 0;
    g_schedule.ulLastRunMonth = lpstNow->wMonth;
}

BOOL FCheckMonthlyDayRule(const SYSTEMTIME* lpstNow)
{
    ULONG ulKind = g_schedule.ulDayKind;
    ULONG ulOrdinal = g_schedule.ulOrdinal;
    if (ulKind > 9) return FALSE;

    if (ulKind == 0) {
        BOOL fDue = ulOrdinal < 4 ? lpstNow->wDay == ulOrdinal + 1
                                  : ulOrdinal == 4 && lpstNow->wDay == CDaysInMonth(lpstNow);
        if (!fDue) {
            LogInformation(szNotScheduledDay);
            return FALSE;
        }
        RunMailboxCleanup();
        return TRUE;
    }

    const DayKindTexts& texts = rgDayKindTexts[ulKind < 3 ? ulKind - 1 : 2];
    WORD wGivenDay = static_cast<WORD>(ulKind >= 3 ? ulKind - 3 : 0);
    if (!FQualifies(ulKind, lpstNow->wDayOfWeek)) {
        LogInformation(texts.pszNotQualifying);
        return FALSE;
    }
    if (ulOrdinal == 4) {
        BOOL fLast = ulKind == 1   ? FIsLastWeekdayOfMonth(lpstNow)
                     : ulKind == 2 ? FIsLastWeekendDayOfMonth(lpstNow)
                                   : FIsLastGivenDayOfMonth(lpstNow, wGivenDay);
        if (!fLast) {
            LogInformation(texts.pszNotLast);
            return FALSE;
        }
    } else {
        ULONG cDays = ulKind == 1   ? CountWeekdaysToDate(lpstNow)
                      : ulKind == 2 ? CountWeekendDaysToDate(lpstNow)
                                    : CountGivenDaysToDate(lpstNow, wGivenDay);
        if (cDays > ulOrdinal + 1) {
            LogInformation(texts.pszPassed);
            return FALSE;
        }
        if (cDays < ulOrdinal + 1) {
            snprintf(g_szMessage, sizeof(g_szMessage), texts.pszRemaining, static_cast<LONG>(ulOrdinal + 1 - cDays));
            LogInformation(g_szMessage);
            return FALSE;
        }
    }
    RunMailboxCleanup();
    return TRUE;
}
