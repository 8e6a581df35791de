// Orskel's failure reports: one line on standard error, the context of the failure and
// then what went wrong.
#pragma once

#include "simhost/wintypes.h"

// Writes "Error <context>. <system text for the thread's last error>"; the system text
// ends the line with CR LF. An error without a system text shows as "System error <n>.".
void PrintError(const char* pszContext);

// Writes "Error <context>. <text for the Simple MAPI result>" and CR LF, the line end of
// the system's texts, for the failures that Simple MAPI reports through its result rather
// than the last error.
void PrintMapiError(const char* pszContext, ULONG ulResult);
