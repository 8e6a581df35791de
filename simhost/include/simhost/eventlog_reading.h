// Reading event logs: a log handle on a computer's Application log and sequential reads
// that fill the caller's buffer with whole records in the platform's byte layout.
#pragma once

#include "simhost/kernel.h"

// The fixed part of a record. The record goes on with the source name and the computer
// name (each NUL-terminated), the insertion strings from StringOffset (each
// NUL-terminated), the raw data from DataOffset, padding to a multiple of four bytes and
// the record's Length once more in its last four bytes.
struct EVENTLOGRECORD {
    DWORD Length;
    DWORD Reserved;  // ELF_LOG_SIGNATURE
    DWORD RecordNumber;
    DWORD TimeGenerated;  // seconds since 1970-01-01 00:00 UTC
    DWORD TimeWritten;
    DWORD EventID;
    WORD EventType;
    WORD NumStrings;
    WORD EventCategory;
    WORD ReservedFlags;
    DWORD ClosingRecordNumber;
    DWORD StringOffset;
    DWORD UserSidLength;
    DWORD UserSidOffset;
    DWORD DataLength;
    DWORD DataOffset;
};
static_assert(sizeof(EVENTLOGRECORD) == 56, "the platform's fixed part is 56 bytes");

inline constexpr DWORD ELF_LOG_SIGNATURE = 0x654C664C;  // "LfLe"

inline constexpr DWORD EVENTLOG_SEQUENTIAL_READ = 0x0001;
inline constexpr DWORD EVENTLOG_SEEK_READ = 0x0002;
inline constexpr DWORD EVENTLOG_FORWARDS_READ = 0x0004;
inline constexpr DWORD EVENTLOG_BACKWARDS_READ = 0x0008;

inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;

// OpenEventLogA: a handle for reading the log `sourceName` ("Application"; a log the
// computer does not have opens its Application log, as on the platform) of the computer
// named by `serverName`: null or empty for the local computer, with or without leading
// backslashes. Reading starts at the newest record for a backwards read and at the oldest
// for a forwards one. Null with RPC_S_SERVER_UNAVAILABLE for an unknown or unreachable
// computer, ERROR_INVALID_PARAMETER for a null log name, ERROR_PATH_NOT_FOUND when no
// machine is set.
HANDLE OpenEventLogA(LPCSTR serverName, LPCSTR sourceName);

// ReadEventLogA: EVENTLOG_SEQUENTIAL_READ with EVENTLOG_BACKWARDS_READ (newest first) or
// EVENTLOG_FORWARDS_READ fills the buffer with as many whole records as fit, from where the
// previous read of the handle stopped, and gives their size through *bytesRead. Records
// written meanwhile are met when a forwards read gets to them. FALSE with
// ERROR_HANDLE_EOF when no record is left, ERROR_INSUFFICIENT_BUFFER and the next record's
// size through *minNumberOfBytesNeeded when it does not fit (the position stays),
// ERROR_INVALID_PARAMETER for flags without one direction and SEQUENTIAL_READ,
// ERROR_INVALID_HANDLE, and RPC_S_SERVER_UNAVAILABLE when the computer has become
// unreachable. Seek reads are not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
BOOL ReadEventLogA(HANDLE eventLog, DWORD readFlags, DWORD recordOffset, LPVOID buffer, DWORD numberOfBytesToRead,
                   LPDWORD bytesRead, LPDWORD minNumberOfBytesNeeded);

// CloseEventLog: TRUE; FALSE with ERROR_INVALID_HANDLE for a handle that is not an open log.
BOOL CloseEventLog(HANDLE eventLog);
