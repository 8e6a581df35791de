// The service side of the service control manager: the dispatcher, control handlers
// and status reports of a service program.
#pragma once

#include "simhost/wintypes.h"

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

struct SERVICE_STATUS_HANDLE__;
using SERVICE_STATUS_HANDLE = SERVICE_STATUS_HANDLE__*;

using LPSERVICE_MAIN_FUNCTIONA = void (*)(DWORD argc, LPSTR* argv);
using LPHANDLER_FUNCTION = void (*)(DWORD control);

struct SERVICE_TABLE_ENTRYA {
    LPSTR lpServiceName;
    LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
};

inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;

inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
inline constexpr DWORD SERVICE_PAUSE_PENDING = 6;
inline constexpr DWORD SERVICE_PAUSED = 7;

inline constexpr DWORD SERVICE_ACCEPT_STOP = 0x00000001;
inline constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 0x00000002;

inline constexpr DWORD SERVICE_CONTROL_STOP = 1;
inline constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
inline constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
inline constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

// StartServiceCtrlDispatcherA: joins the service control manager through the control
// channel it handed to this process, runs the table's first service main on a new thread
// with the manager's arguments (the service name first) and delivers controls to its handler
// on the calling thread. Returns TRUE once the service has reported SERVICE_STOPPED and its
// main function has returned. FALSE with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when the
// process was not started by the manager, ERROR_INVALID_PARAMETER for an empty table.
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* serviceTable);
// RegisterServiceCtrlHandlerA: the status handle for SetServiceStatus; null with
// ERROR_SERVICE_DOES_NOT_EXIST when no dispatcher runs in this process.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR serviceName, LPHANDLER_FUNCTION handler);
// SetServiceStatus: records the status with the manager; TRUE on success, FALSE with
// ERROR_INVALID_HANDLE for a bad handle, ERROR_INVALID_PARAMETER for an unknown state, or the
// manager's error when it could not record the report. Controls are judged by the last
// report that succeeded.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS status);
