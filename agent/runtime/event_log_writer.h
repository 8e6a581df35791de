// The agent's event source: registration under the Application log, opening and closing
// the source, and the writer every part of the agent logs through.
#pragma once

#include <cstdarg>

#include "simhost/eventlog.h"
#include "simhost/kernel.h"
#include "simhost/paths.h"
#include "simhost/registry.h"

// The two identifiers the agent logs, each with one insertion string and no error code.
// Their texts come from the message file EDKMSG.DLL.
inline constexpr DWORD EVENT_AGENT_INFORMATION = 0x60000000;
inline constexpr DWORD EVENT_AGENT_ERROR = 0xE0000002;

// The most insertion strings of one entry, the caller's strings and the error codes together.
inline constexpr DWORD cEventInsertsMax = 20;

// Registers the source under HKEY_LOCAL_MACHINE\...\EventLog\Application and opens it.
// Null files default to the module path (the running program's when null), and the
// parameter file to the system's kernel32.dll. S_OK, E_FAIL, or a registry error as an
// HRESULT; E_FAIL when a source is open already or the name does not fit the key path.
HRESULT HrOpenEventSource(LPCSTR pszSourceName, LPCSTR pszModulePath, LPCSTR pszEventMessageFile,
                          LPCSTR pszParameterMessageFile, LPCSTR pszCategoryMessageFile, HANDLE* phEventSource);

// Writes one entry: dwEventId, cStrings ANSI strings, then the number of error codes and
// the codes (LONG). Failures go to the debugger output only; GetLastError is unchanged.
void LogAgentEvent(DWORD dwEventId, DWORD cStrings, ...);

// The writer behind LogAgentEvent. vaArgs holds the strings (UTF-16 char16_t strings when
// fWide is set, else ANSI), then the number of error codes (DWORD), then the codes (LONG).
void LogEventCommon(BOOL fWide, DWORD dwEventId, DWORD cStrings, va_list vaArgs);

// Deregisters the open source; S_OK when none is open, E_FAIL when deregistering fails.
// The source is closed afterwards in every case.
HRESULT HrCloseEventSource();

// Write one registry value; a failure becomes (error & 0xFFFF) | 0x80070000.
HRESULT HrRegSetString(HKEY hKey, LPCSTR pszValueName, LPCSTR pszValue);
HRESULT HrRegSetDword(HKEY hKey, LPCSTR pszValueName, DWORD dwValue);
