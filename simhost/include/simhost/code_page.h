// Conversion between UTF-16 text and the ANSI code page. The machine's ANSI code page is
// Western European (1252), as on the systems this platform stands in for.
#pragma once

#include "simhost/wintypes.h"

inline constexpr UINT CP_ACP = 0;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD WC_SEPCHARS = 0x00000020;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// WideCharToMultiByte: converts cchWideChar code units (-1: through the terminating NUL,
// which is converted too) into lpMultiByteStr and returns the bytes written; with
// cbMultiByte 0 it only returns the bytes needed. WC_COMPOSITECHECK joins a letter and a
// following combining mark into the code page's precomposed letter where one exists.
// A character the code page lacks becomes lpDefaultChar's first byte, or "?", and sets
// *lpUsedDefaultChar; no best-fit substitutes are made. Returns 0 with the last error
// set: ERROR_INSUFFICIENT_BUFFER when the output does not fit, ERROR_INVALID_PARAMETER
// for bad arguments, ERROR_CALL_NOT_IMPLEMENTED (reported on standard error) for a code
// page other than CP_ACP or 1252 or flags other than the three above.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

// MultiByteToWideChar: converts cbMultiByte bytes (-1: through the terminating NUL, which
// is converted too) of the ANSI code page into lpWideCharStr, one UTF-16 code unit per
// byte (the five unassigned bytes give the C1 control of their number), and returns the
// code units written; with cchWideChar 0 it only returns the units needed. Returns 0 with
// the last error set: ERROR_INSUFFICIENT_BUFFER when the output does not fit,
// ERROR_INVALID_PARAMETER for bad arguments, ERROR_CALL_NOT_IMPLEMENTED (reported on
// standard error) for a code page other than CP_ACP or 1252 or flags other than
// MB_PRECOMPOSED.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
