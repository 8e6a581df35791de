// Writing to event logs: an event source handle on a computer's Application log, and
// entries with record numbers and times from the simhost clock, kept in the machine
// database. Several threads may report on one handle at once.
#pragma once

#include "simhost/kernel.h"

using PSID = void*;

inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr WORD EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr WORD EVENTLOG_AUDIT_FAILURE = 0x0010;

// RegisterEventSourceA: a handle for reporting as `sourceName` on the computer named
// `serverName` (null, or the local computer's name, with or without leading "\\", means
// the local computer); entries go to its Application log. Null with
// ERROR_INVALID_PARAMETER for a null or empty source name, RPC_S_SERVER_UNAVAILABLE for
// an unknown or unreachable computer, ERROR_PATH_NOT_FOUND when no machine is set.
HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName);
// DeregisterEventSource: TRUE; FALSE with ERROR_INVALID_HANDLE for a handle that is not
// an open event source.
BOOL DeregisterEventSource(HANDLE eventLog);

// ReportEventA / ReportEventW: appends one entry with the next record number of the log,
// the clock's time as both its generated and written time, the strings (ANSI ones in
// code page 1252; both kept as UTF-8)
// and the raw data. TRUE on success; FALSE with ERROR_INVALID_HANDLE for a bad handle,
// ERROR_INVALID_PARAMETER for an unknown type or a missing or null string. A user SID is
// not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
                  DWORD dataSize, LPCSTR* strings, LPVOID rawData);
BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
                  DWORD dataSize, LPCWSTR* strings, LPVOID rawData);
