// The schedule's timer and its day rules. Everything here runs on the agent window
// thread, inside the start-up, the shutdown or the dispatch of a timer tick.
#include "schedule.h"

#include <cstdio>

#include "agent_session.h"
#include "calendar_rules.h"
#include "config_watcher.h"
#include "event_log_writer.h"
#include "kestdata_configuration.h"
#include "mailbox_run.h"

namespace {

const char szNotScheduledDay[] = "Today is not the scheduled day of the monthly schedule.";

void LogScheduleInformation(LPCSTR pszText) { LogAgentEvent(EVENT_AGENT_INFORMATION, 1, pszText, 0); }

// The ordinal rule's texts for the kinds that go by the day of the week.
struct DayKindTexts {
    LPCSTR pszNotQualifying;
    LPCSTR pszNotLast;
    LPCSTR pszPassed;
    LPCSTR pszRemaining;  // %d: the qualifying days still to come before the due one
};

const DayKindTexts dktWeekday = {
    "Today is not a weekday of the monthly schedule.",
    "Today is not the last weekday of the monthly schedule.",
    "Specified weekday of monthly schedule already passed.",
    "%d weekday(s) remaining for the monthly schedule.",
};
const DayKindTexts dktWeekendDay = {
    "Today is not a weekend day of the monthly schedule.",
    "Today is not the last weekend day of the monthly schedule.",
    "Specified weekend day of monthly schedule already passed.",
    "%d weekend day(s) remaining for the monthly schedule.",
};
const DayKindTexts dktGivenDay = {
    szNotScheduledDay,
    "Today is not the last specified day of the monthly schedule.",
    "Specified day of monthly schedule already passed.",
    "%d week(s) remaining for the specified day of the monthly schedule.",
};

const DayKindTexts& DayKindTextsOf(ULONG ulDayKind)
{
    if (ulDayKind == 1) return dktWeekday;
    if (ulDayKind == 2) return dktWeekendDay;
    return dktGivenDay;
}

// Kinds 1 to 9 only: 1 Monday to Friday, 2 Saturday and Sunday, 3 to 9 Sunday to Saturday.
BOOL FDayQualifies(ULONG ulDayKind, WORD wDayOfWeek)
{
    if (ulDayKind == 1) return wDayOfWeek >= 1 && wDayOfWeek <= 5;
    if (ulDayKind == 2) return wDayOfWeek == 0 || wDayOfWeek == 6;
    return wDayOfWeek == ulDayKind - 3;
}

BOOL FIsLastQualifyingDay(ULONG ulDayKind, const SYSTEMTIME* lpstToday)
{
    if (ulDayKind == 1) return FIsLastWeekdayOfMonth(lpstToday);
    if (ulDayKind == 2) return FIsLastWeekendDayOfMonth(lpstToday);
    return FIsLastGivenDayOfMonth(lpstToday, static_cast<WORD>(ulDayKind - 3));
}

ULONG CountQualifyingDaysToDate(ULONG ulDayKind, const SYSTEMTIME* lpstToday)
{
    if (ulDayKind == 1) return CountWeekdaysToDate(lpstToday);
    if (ulDayKind == 2) return CountWeekendDaysToDate(lpstToday);
    return CountGivenDaysToDate(lpstToday, static_cast<WORD>(ulDayKind - 3));
}

BOOL FIsSameDate(const SYSTEMTIME& st1, const SYSTEMTIME& st2)
{
    return st1.wYear == st2.wYear && st1.wMonth == st2.wMonth && st1.wDay == st2.wDay;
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
    // No poll thread: the timer's ticks do the refreshing, on the thread that owns the
    // schedule.
    HRESULT hr = HrOpenConfigWatcher(g_lpAgentSession, 0, &g_schedule.lpWatcher);
    if (FAILED(hr)) {
        StopSchedule();
        return hr;
    }
    hr = HrWatchConfigSection(g_schedule.lpWatcher, "KestData", HrOnConfigurationChanged, 0);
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
        // A later start must set a new timer, not believe the old one is still there.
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
    // One reading serves the whole evaluation, so a tick at 23:59:59.9 cannot see two dates.
    SYSTEMTIME stNow;
    GetLocalTime(&stNow);

    // A tick dispatched while a run is in progress must neither refresh the
    // configuration the run reads nor start a second run.
    if (g_schedule.fBusy) return;

    // Before the date test, so that a change is picked up at any time of day.
    if (FAILED(HrRefreshConfigWatcher(g_schedule.lpWatcher))) {
        LogAgentEvent(EVENT_AGENT_ERROR, 1, "Unable to query configuration data.", 0);
        return;
    }

    if (FIsSameDate(g_schedule.stLastEvaluated, stNow)) return;
    const LONG cMinutesSinceRunTime =
        (stNow.wHour * 60 + stNow.wMinute) - (g_schedule.wRunHour * 60 + g_schedule.wRunMinute);
    if (cMinutesSinceRunTime > cMinutesRunWindow) return;

    g_schedule.stLastEvaluated = stNow;
    g_schedule.fBusy = TRUE;
    if (g_schedule.ulKind == ulScheduleDaily)
        CheckDailySchedule();
    else if (g_schedule.ulKind == ulScheduleWeekly)
        CheckWeeklySchedule(&stNow);
    else if (g_schedule.ulKind == ulScheduleMonthly)
        CheckMonthlySchedule(&stNow);
    g_schedule.fBusy = FALSE;
}

void CheckDailySchedule()
{
    g_schedule.cDays++;
    if (g_schedule.cDays < g_schedule.ulDailyInterval) {
        snprintf(g_szMessage, sizeof(g_szMessage), "%d day(s) remaining for the daily schedule.",
                 static_cast<LONG>(g_schedule.ulDailyInterval - g_schedule.cDays));
        LogScheduleInformation(g_szMessage);
        return;
    }
    RunMailboxCleanup();
    g_schedule.cDays = 0;
}

void CheckWeeklySchedule(const SYSTEMTIME* lpstToday)
{
    // Weeks begin on Sunday.
    if (lpstToday->wDayOfWeek == 0) {
        g_schedule.cWeeks++;
        if (g_schedule.cWeeks > g_schedule.ulWeeklyInterval) g_schedule.cWeeks = 1;
    }
    if (g_schedule.ulWeeklyInterval == 1) g_schedule.cWeeks = 1;

    const LONG cWeeksRemaining = static_cast<LONG>(g_schedule.ulWeeklyInterval - g_schedule.cWeeks);
    if (g_schedule.ulDayMask & (1u << lpstToday->wDayOfWeek)) {
        // The count stays, so every selected day of a due week runs.
        if (g_schedule.cWeeks == g_schedule.ulWeeklyInterval) {
            RunMailboxCleanup();
            return;
        }
        snprintf(g_szMessage, sizeof(g_szMessage), "%d week(s) remaining for the weekly schedule.", cWeeksRemaining);
    } else {
        snprintf(g_szMessage, sizeof(g_szMessage), "%d week(s) remaining for the weekly schedule.%s", cWeeksRemaining,
                 " Today is not a scheduled week day.");
    }
    LogScheduleInformation(g_szMessage);
}

void CheckMonthlySchedule(const SYSTEMTIME* lpstToday)
{
    // Month numbers carry no year: with an interval of 12 the month of the last run
    // answers this again a year later.
    if (g_schedule.ulLastRunMonth == lpstToday->wMonth) {
        LogScheduleInformation("Monthly schedule already completed.");
        return;
    }
    if (g_schedule.ulCurrentMonth != lpstToday->wMonth) {
        g_schedule.cMonths++;
        g_schedule.ulCurrentMonth = lpstToday->wMonth;
    }
    if (g_schedule.ulMonthlyInterval == 1) g_schedule.cMonths = 1;
    if (g_schedule.cMonths < g_schedule.ulMonthlyInterval) {
        snprintf(g_szMessage, sizeof(g_szMessage), "%d months(s) remaining for the monthly schedule.",
                 static_cast<LONG>(g_schedule.ulMonthlyInterval - g_schedule.cMonths));
        LogScheduleInformation(g_szMessage);
        return;
    }

    if (g_schedule.ulDayN != 0) {
        if (lpstToday->wDay != g_schedule.ulDayN) {
            LogScheduleInformation(szNotScheduledDay);
            return;
        }
        RunMailboxCleanup();
    } else if (!FCheckMonthlyDayRule(lpstToday)) {
        return;
    }
    g_schedule.cMonths = 0;
    g_schedule.ulLastRunMonth = lpstToday->wMonth;
}

BOOL FCheckMonthlyDayRule(const SYSTEMTIME* lpstToday)
{
    if (!FIsMonthlyDayDue(lpstToday, g_szMessage, sizeof(g_szMessage))) {
        if (g_szMessage[0] != '\0') LogScheduleInformation(g_szMessage);
        return FALSE;
    }
    RunMailboxCleanup();
    return TRUE;
}

BOOL FIsMonthlyDayDue(const SYSTEMTIME* lpstToday, LPSTR pszWhyNot, size_t cchWhyNot)
{
    const ULONG ulDayKind = g_schedule.ulDayKind;
    const ULONG ulOrdinal = g_schedule.ulOrdinal;
    pszWhyNot[0] = '\0';
    if (ulDayKind > 9) return FALSE;

    if (ulDayKind == 0) {
        BOOL fDue = FALSE;
        if (ulOrdinal <= 3)
            fDue = lpstToday->wDay == ulOrdinal + 1;
        else if (ulOrdinal == 4)
            fDue = lpstToday->wDay == CDaysInMonth(lpstToday);
        if (!fDue) snprintf(pszWhyNot, cchWhyNot, "%s", szNotScheduledDay);
        return fDue;
    }

    const DayKindTexts& texts = DayKindTextsOf(ulDayKind);
    if (!FDayQualifies(ulDayKind, lpstToday->wDayOfWeek)) {
        snprintf(pszWhyNot, cchWhyNot, "%s", texts.pszNotQualifying);
        return FALSE;
    }
    if (ulOrdinal == 4) {
        if (FIsLastQualifyingDay(ulDayKind, lpstToday)) return TRUE;
        snprintf(pszWhyNot, cchWhyNot, "%s", texts.pszNotLast);
        return FALSE;
    }
    const ULONG cDays = CountQualifyingDaysToDate(ulDayKind, lpstToday);
    if (cDays == ulOrdinal + 1) return TRUE;
    if (cDays > ulOrdinal + 1)
        snprintf(pszWhyNot, cchWhyNot, "%s", texts.pszPassed);
    else
        snprintf(pszWhyNot, cchWhyNot, texts.pszRemaining, static_cast<LONG>(ulOrdinal + 1 - cDays));
    return FALSE;
}
