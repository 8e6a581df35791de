// Kernel calls: last error, handles, threads, events, waits, critical sections,
// time and debugger output. Every wait and every time read goes through the
// simhost clock, so virtual and manual clocks govern them all.
#pragma once

#include "simhost/wintypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

// Opaque to callers: the platform's own layout is not reproduced, only its use.
struct CRITICAL_SECTION {
    void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;

// GetLastError: the calling thread's last-error value.
DWORD GetLastError();
// SetLastError: sets the calling thread's last-error value.
void SetLastError(DWORD error);

// CloseHandle: TRUE; FALSE with ERROR_INVALID_HANDLE for a null, closed or unknown handle.
BOOL CloseHandle(HANDLE handle);

// CreateThread: a handle to a new running thread (signalled when it ends), its id
// through threadId when given; null with the last error set on failure.
// Only the default stack and creation flags 0 are built (else ERROR_CALL_NOT_IMPLEMENTED).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// ExitThread: ends the calling thread with the exit code; on a thread not made by
// CreateThread it is not built and ends the process.
[[noreturn]] void ExitThread(DWORD exitCode);
// GetExitCodeThread: TRUE and the exit code, STILL_ACTIVE while running; FALSE, ERROR_INVALID_HANDLE.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// GetCurrentThreadId / GetCurrentProcessId: the ids of the caller.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// CreateEventA: a new event, manual or auto reset; null with the last error set on failure.
// Named events are not built (ERROR_CALL_NOT_IMPLEMENTED).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
// SetEvent / ResetEvent: TRUE; FALSE with ERROR_INVALID_HANDLE when the handle is no event.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WaitForSingleObject: WAIT_OBJECT_0 when the object is signalled (an auto-reset event is
// then reset), WAIT_TIMEOUT after the time-out on the simhost clock, WAIT_FAILED with
// ERROR_INVALID_HANDLE for a bad handle. WAIT_ABANDONED is given only by fault injection.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Critical sections: re-entrant for the owning thread.
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Sleep: blocks the caller for the given milliseconds of simhost clock time.
void Sleep(DWORD milliseconds);
// GetTickCount: milliseconds of simhost clock time since the process started.
DWORD GetTickCount();
// GetLocalTime / GetSystemTime: the simhost clock as local time (the machine's TZ) or UTC.
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);
// GetSystemTimeAsFileTime: the simhost clock as 100 ns intervals since 1601-01-01 UTC.
void GetSystemTimeAsFileTime(LPFILETIME time);
// SystemTimeToFileTime: TRUE and the UTC time as 100 ns intervals since 1601-01-01; the
// day of the week is not read. FALSE with ERROR_INVALID_PARAMETER for a field out of
// range (years 1601 to 30827, a day the month does not have, and so on).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);

// OutputDebugStringA: appends the text to the machine's debug log (debug.log in the
// machine directory), to the in-process record that tests read, and to standard
// error when SIMHOST_DEBUG_STDERR is set.
void OutputDebugStringA(LPCSTR text);

// lstrcmpA: compares with regard to case, character by character; <0, 0 or >0.
int lstrcmpA(LPCSTR first, LPCSTR second);
// lstrcmpiA: compares without regard to case; <0, 0 or >0.
int lstrcmpiA(LPCSTR first, LPCSTR second);
// lstrcpynA: copies at most maxLength - 1 characters and a NUL; returns destination.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength);
// lstrlenA: the length of the string, 0 for null.
int lstrlenA(LPCSTR text);

// Console control: SIGINT is CTRL_C_EVENT, SIGQUIT CTRL_BREAK_EVENT, SIGHUP and SIGTERM
// CTRL_CLOSE_EVENT. Handlers run on a thread of their own, newest first; when none
// returns TRUE the system default applies: the process ends by the signal.
using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);
inline constexpr DWORD CTRL_C_EVENT = 0;
inline constexpr DWORD CTRL_BREAK_EVENT = 1;
inline constexpr DWORD CTRL_CLOSE_EVENT = 2;
// SetConsoleCtrlHandler: adds (add TRUE) or removes a handler; TRUE on success. A null
// handler is not supported (ERROR_INVALID_PARAMETER).
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// GetModuleHandleA: for a null name, the module of the running program; other names
// fail with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR moduleName);
