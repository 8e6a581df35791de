// The agent's process entry and its life as a service: service or console mode, the
// service main function, status reports, controls, and the accessors the engine uses.
#pragma once

#include "simhost/kernel.h"
#include "simhost/services.h"
#include "simhost/winmain.h"

// Entry points the platform calls.
void AgentServiceMain(DWORD dwArgc, LPSTR* lpszArgv);
void AgentCtrlHandler(DWORD dwControl);
BOOL AgentConsoleCtrlHandler(DWORD dwCtrlType);

// Cuts a program path down to its service name in place: the text after the last ':' or
// '\', ended at its first '.'. Returns a pointer into the string; null for null.
LPSTR ServiceNameFromPath(LPSTR lpszPath);

// Each returns the state the control handler is to report.
DWORD PauseAgentService();
DWORD ContinueAgentService();
DWORD StopAgentService();

// Stores the status in the record and, in service mode, reports it to the manager; a
// failed report requests the stop. TRUE when reported or when no report is due.
BOOL ReportAgentStatus(DWORD dwState, DWORD dwWin32ExitCode, DWORD dwServiceExitCode, DWORD dwCheckPoint,
                       DWORD dwWaitHint);
// Reports a pending state with the next value of its check-point counter and its wait hint.
BOOL ReportAgentProgress(DWORD dwState, DWORD& dwCheckPoint, DWORD dwWaitHint);

// The engine's way into the service host.
HANDLE GetAgentStopEvent();
HRESULT HrGetAgentServiceName(LPSTR lpszServiceName);
void SetAgentExitCodes(DWORD dwWin32ExitCode, DWORD dwServiceExitCode);
HRESULT HrSignalWorkerDone();
void RequestAgentStop();
