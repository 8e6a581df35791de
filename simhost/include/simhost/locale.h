// Locale-dependent formatting: the time of day in a locale's own format.
#pragma once

#include "simhost/kernel.h"

using LCID = DWORD;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// GetTimeFormatA: the time (the current local time for a null time) in the locale's own
// time format. The system and user default locales are English (United States), whose
// format is "h:mm:ss tt", as in "3:07:09 PM". Returns the characters written with the
// NUL, or for a size of 0 the characters needed; 0 with ERROR_INSUFFICIENT_BUFFER when
// the buffer is too small and ERROR_INVALID_PARAMETER for an invalid time or a null
// buffer with a size. Flags, a format string and other locales are not built
// (ERROR_CALL_NOT_IMPLEMENTED, loudly).
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR timeText, int size);
