// Starting programs: CreateProcessA with the start-up information a program passes to
// its child. No shell takes part; the program is found through the drive mapping.
#pragma once

#include "simhost/kernel.h"

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;

// CreateProcessA: starts the program and returns at once (TRUE), filling in handles to the
// new process and its primary thread (both signalled when it ends; close them with
// CloseHandle) and their ids. The command line is split by the platform's rules and
// handed to the program as its arguments. Without an application name the program is the
// command line's first word, looked up in the program's directory, the system directories
// and the absolute directories of PATH, with ".exe" tried first when the name has no
// extension; a program in the current directory runs only when named with a path (.\NAME).
// Every start is recorded on the machine (`simhost processes list`) with the command line
// (the value of a password option -pVALUE or /pVALUE shown as asterisks; the program gets
// it whole), the creation flags and the show-window value of STARTF_USESHOWWINDOW.
// FALSE with ERROR_FILE_NOT_FOUND when the program is not found, ERROR_ACCESS_DENIED or
// ERROR_BAD_EXE_FORMAT when it cannot be run, ERROR_INVALID_PARAMETER without a command line
// or without the two structures. Only the creation flags CREATE_NEW_PROCESS_GROUP and
// NORMAL_PRIORITY_CLASS, the start-up flag STARTF_USESHOWWINDOW, the caller's own
// environment and current directory are built; anything else fails with
// ERROR_CALL_NOT_IMPLEMENTED and a line on standard error.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// GetExitCodeProcess: TRUE and the exit code of a process that CreateProcessA started,
// STILL_ACTIVE while it runs (a process ended by a signal gives 128 plus the signal's
// number); FALSE with ERROR_INVALID_HANDLE for a handle that is no process (its primary
// thread's included), ERROR_INVALID_PARAMETER without exitCode.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

inline constexpr DWORD ERROR_BAD_FORMAT = 11;

// WinExec: starts the command line's program as CreateProcessA does, with the show state
// as its show-window value, and returns at once without waiting for it. Returns a value
// above 31 on success, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_BAD_FORMAT, or 0 when the system is out of resources.
UINT WinExec(LPCSTR cmdLine, UINT cmdShow);
