// The window manager's formatted print into a wide buffer.
#pragma once

#include "simhost/wintypes.h"

// wsprintfW: formats into `output`, which must hold the result: at most 1024 code units
// with the NUL, as on the platform, longer results being cut to 1023 and the NUL.
// Returns the code units written without the NUL. Only "%hs" (an 8-bit string, converted
// one byte to one code unit through the ANSI code page; null prints "(null)") and "%%"
// are built: another conversion writes an empty string, returns 0 and is reported on
// standard error with the last error ERROR_CALL_NOT_IMPLEMENTED.
int wsprintfW(LPWSTR output, LPCWSTR format, ...);
