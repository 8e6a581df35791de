// The process-wide state of the service host, shared by the service entry and the agent
// window thread: mode, WinMain arguments, status record and counters, events, exit codes.
#pragma once

#include <mutex>

#include "simhost/kernel.h"
#include "simhost/services.h"

// The service name with its NUL; longer names are cut.
inline constexpr int cchServiceNameMax = 256;

// The wait hints of the four pending transitions, in ms; never changed.
inline constexpr DWORD dwStartWaitHint = 30000;
inline constexpr DWORD dwPauseWaitHint = 30000;
inline constexpr DWORD dwContinueWaitHint = 30000;
inline constexpr DWORD dwStopWaitHint = 30000;

struct ServiceHostState {
    DWORD fServiceMode = 1;

    // Kept by WinMain for the window thread.
    HINSTANCE hInstance = nullptr;
    HINSTANCE hPrevInstance = nullptr;
    LPSTR lpszCmdLine = nullptr;
    int nCmdShow = 0;

    char szServiceName[cchServiceNameMax] = {};
    SERVICE_STATUS_HANDLE hServiceStatus = nullptr;
    SERVICE_STATUS ssStatus = {};

    // Each is incremented before its value is reported and never reset.
    DWORD dwStartCheckPoint = 0;
    DWORD dwPauseCheckPoint = 0;
    DWORD dwContinueCheckPoint = 0;
    DWORD dwStopCheckPoint = 0;

    HANDLE hStopEvent = nullptr;
    HANDLE hPauseEvent = nullptr;
    HANDLE hContinueEvent = nullptr;
    HANDLE hDoneEvent = nullptr;
    HANDLE hWindowThread = nullptr;

    DWORD dwWin32ExitCode = 0;
    DWORD dwServiceExitCode = 0;
};

extern ServiceHostState g_shs;

// Held while the status record or a check-point counter is read or written and across
// SetServiceStatus, so that reports from the control handler, the service main thread and
// the stop sequence reach the manager whole and in check-point order. Setting and closing
// the events happen under it too, so no thread sets an event that is being closed.
// Re-entrant, because a failed report requests the stop from inside a report.
extern std::recursive_mutex g_mtxServiceHost;

// Clears the variable first and then closes the handle it held, when it held one.
void CloseAgentHandle(HANDLE& hHandle);
