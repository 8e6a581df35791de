#include "service_entry.h"

#include "agent_window.h"
#include "service_host_state.h"

namespace {

using HostLock = std::lock_guard<std::recursive_mutex>;

// The control handler, the console handler and the engine's threads may set these at
// any time, so they are created and closed under the host lock.
BOOL FCreateAgentEvents()
{
    HostLock lock(g_mtxServiceHost);
    for (HANDLE* phEvent : {&g_shs.hStopEvent, &g_shs.hPauseEvent, &g_shs.hContinueEvent, &g_shs.hDoneEvent}) {
        *phEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (*phEvent == nullptr) return FALSE;
    }
    return TRUE;
}

void CloseAgentHandles()
{
    HostLock lock(g_mtxServiceHost);
    CloseAgentHandle(g_shs.hWindowThread);
    CloseAgentHandle(g_shs.hStopEvent);
    CloseAgentHandle(g_shs.hPauseEvent);
    CloseAgentHandle(g_shs.hContinueEvent);
    CloseAgentHandle(g_shs.hDoneEvent);
}

// Start-pending reports, the events and the window thread; FALSE at the first failure.
BOOL FStartAgentWindowThread()
{
    if (!ReportAgentProgress(SERVICE_START_PENDING, g_shs.dwStartCheckPoint, dwStartWaitHint)) return FALSE;
    if (!FCreateAgentEvents()) return FALSE;
    if (!ReportAgentProgress(SERVICE_START_PENDING, g_shs.dwStartCheckPoint, dwStartWaitHint)) return FALSE;
    HostLock lock(g_mtxServiceHost);
    g_shs.hWindowThread = CreateThread(nullptr, 0, AgentWindowThreadProc, g_shs.hStopEvent, 0, nullptr);
    return g_shs.hWindowThread != nullptr;
}

}  // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow)
{
    // The manager passes the installed name as the first argument; this one is not used.
    char szDispatchName[] = "VEVUZID";
    const SERVICE_TABLE_ENTRYA rgsteDispatch[] = {{szDispatchName, AgentServiceMain}, {nullptr, nullptr}};

    if (__argc > 1 && lstrcmpiA(__argv[1], "NOTSERV") == 0) g_shs.fServiceMode = 0;

    g_shs.hInstance = hInstance;
    g_shs.hPrevInstance = hPrevInstance;
    g_shs.lpszCmdLine = lpszCmdLine;
    g_shs.nCmdShow = nCmdShow;

    if (g_shs.fServiceMode) {
        // Fails when started by hand without NOTSERV; there is nothing else to do then.
        StartServiceCtrlDispatcherA(rgsteDispatch);
        return 0;
    }

    SetConsoleCtrlHandler(AgentConsoleCtrlHandler, TRUE);
    if (__argc == 2) return 0;
    AgentServiceMain(static_cast<DWORD>(__argc - 2), __argv + 2);

    // A console run has no manager to read the exit code from, so a script reads it here.
    HostLock lock(g_mtxServiceHost);
    return static_cast<int>(g_shs.dwWin32ExitCode);
}

LPSTR ServiceNameFromPath(LPSTR lpszPath)
{
    if (lpszPath == nullptr) return nullptr;
    LPSTR lpszName = lpszPath;
    for (LPSTR lpch = lpszPath + lstrlenA(lpszPath); lpch != lpszPath;) {
        --lpch;
        if (*lpch == '.') {
            *lpch = '\0';
        } else if (*lpch == ':' || *lpch == '\\') {
            lpszName = lpch + 1;
            break;
        }
    }
    return lpszName;
}

void AgentServiceMain(DWORD dwArgc, LPSTR* lpszArgv)
{
    LPSTR lpszName = ServiceNameFromPath(dwArgc > 0 ? lpszArgv[0] : nullptr);
    lstrcpynA(g_shs.szServiceName, lpszName != nullptr ? lpszName : "", cchServiceNameMax);

    {
        // A control may arrive as soon as the handler is registered.
        HostLock lock(g_mtxServiceHost);
        if (g_shs.fServiceMode) {
            g_shs.hServiceStatus = RegisterServiceCtrlHandlerA(g_shs.szServiceName, AgentCtrlHandler);
            if (g_shs.hServiceStatus == nullptr) return;
        }
        g_shs.ssStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        g_shs.ssStatus.dwServiceSpecificExitCode = 0;
    }

    if (FStartAgentWindowThread()) {
        // Reported before the engine has started up; a failed report has already
        // requested the stop, so the window thread ends all the same.
        ReportAgentStatus(SERVICE_RUNNING, 0, 0, 0, 0);
        WaitForSingleObject(g_shs.hWindowThread, INFINITE);
    } else {
        // A start that never reached the engine failed as much as a failed start-up.
        SetAgentExitCodes(ERROR_SERVICE_LOGON_FAILED, 0);
    }

    CloseAgentHandles();

    HostLock lock(g_mtxServiceHost);
    if (g_shs.hServiceStatus != nullptr) {
        ReportAgentStatus(SERVICE_STOPPED, g_shs.dwWin32ExitCode, g_shs.dwServiceExitCode, 0, 0);
    }
}

void AgentCtrlHandler(DWORD dwControl)
{
    // Held across the action and its report, so that a stop sequence report cannot fall
    // between them and be overwritten by a stale state.
    HostLock lock(g_mtxServiceHost);
    switch (dwControl) {
    case SERVICE_CONTROL_STOP:
        StopAgentService();
        break;
    case SERVICE_CONTROL_PAUSE:
        ReportAgentStatus(PauseAgentService(), 0, 0, 0, 0);
        break;
    case SERVICE_CONTROL_CONTINUE:
        ReportAgentStatus(ContinueAgentService(), 0, 0, 0, 0);
        break;
    default:
        ReportAgentStatus(g_shs.ssStatus.dwCurrentState, 0, 0, 0, 0);
        break;
    }
}

BOOL AgentConsoleCtrlHandler(DWORD dwCtrlType)
{
    if (dwCtrlType != CTRL_C_EVENT && dwCtrlType != CTRL_BREAK_EVENT) return FALSE;
    RequestAgentStop();
    return TRUE;
}

DWORD PauseAgentService()
{
    HostLock lock(g_mtxServiceHost);
    if (g_shs.ssStatus.dwCurrentState != SERVICE_RUNNING) return g_shs.ssStatus.dwCurrentState;
    ReportAgentProgress(SERVICE_PAUSED, g_shs.dwPauseCheckPoint, dwPauseWaitHint);
    if (g_shs.hPauseEvent != nullptr && g_shs.hContinueEvent != nullptr) {
        ResetEvent(g_shs.hContinueEvent);
        SetEvent(g_shs.hPauseEvent);
    }
    return SERVICE_PAUSED;
}

DWORD ContinueAgentService()
{
    HostLock lock(g_mtxServiceHost);
    if (g_shs.ssStatus.dwCurrentState != SERVICE_PAUSED) return g_shs.ssStatus.dwCurrentState;
    ReportAgentProgress(SERVICE_RUNNING, g_shs.dwContinueCheckPoint, dwContinueWaitHint);
    if (g_shs.hPauseEvent != nullptr && g_shs.hContinueEvent != nullptr) {
        ResetEvent(g_shs.hPauseEvent);
        SetEvent(g_shs.hContinueEvent);
    }
    return SERVICE_RUNNING;
}

DWORD StopAgentService()
{
    HostLock lock(g_mtxServiceHost);
    ReportAgentProgress(SERVICE_STOP_PENDING, g_shs.dwStopCheckPoint, dwStopWaitHint);
    RequestAgentStop();
    return SERVICE_STOP_PENDING;
}

BOOL ReportAgentStatus(DWORD dwState, DWORD dwWin32ExitCode, DWORD dwServiceExitCode, DWORD dwCheckPoint,
                       DWORD dwWaitHint)
{
    HostLock lock(g_mtxServiceHost);
    // The manager has let the service go once it reported STOPPED; a late control must
    // not bring it back to another state.
    if (g_shs.ssStatus.dwCurrentState == SERVICE_STOPPED) return TRUE;

    g_shs.ssStatus.dwControlsAccepted =
        dwState == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    g_shs.ssStatus.dwCurrentState = dwState;
    g_shs.ssStatus.dwWin32ExitCode = dwWin32ExitCode;
    g_shs.ssStatus.dwServiceSpecificExitCode = dwServiceExitCode;
    g_shs.ssStatus.dwCheckPoint = dwCheckPoint;
    g_shs.ssStatus.dwWaitHint = dwWaitHint;

    if (!g_shs.fServiceMode) return TRUE;
    BOOL fReported = SetServiceStatus(g_shs.hServiceStatus, &g_shs.ssStatus);
    if (!fReported) RequestAgentStop();
    return fReported;
}

BOOL ReportAgentProgress(DWORD dwState, DWORD& dwCheckPoint, DWORD dwWaitHint)
{
    HostLock lock(g_mtxServiceHost);
    return ReportAgentStatus(dwState, 0, 0, ++dwCheckPoint, dwWaitHint);
}

HANDLE GetAgentStopEvent()
{
    HostLock lock(g_mtxServiceHost);
    return g_shs.hStopEvent;
}

HRESULT HrGetAgentServiceName(LPSTR lpszServiceName)
{
    lstrcpynA(lpszServiceName, g_shs.szServiceName, cchServiceNameMax);
    return S_OK;
}

void SetAgentExitCodes(DWORD dwWin32ExitCode, DWORD dwServiceExitCode)
{
    HostLock lock(g_mtxServiceHost);
    g_shs.dwWin32ExitCode = dwWin32ExitCode;
    g_shs.dwServiceExitCode = dwServiceExitCode;
}

HRESULT HrSignalWorkerDone()
{
    HostLock lock(g_mtxServiceHost);
    if (g_shs.hDoneEvent == nullptr || !SetEvent(g_shs.hDoneEvent)) return E_FAIL;
    return S_OK;
}

void RequestAgentStop()
{
    HostLock lock(g_mtxServiceHost);
    if (g_shs.hStopEvent != nullptr) SetEvent(g_shs.hStopEvent);
}
