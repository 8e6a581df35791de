// The body of the "Sorvane Report": what was moved from which folder, what the purge
// deleted, and the closing advice, in plain text with bare line feeds.
#pragma once

#include "cleanup_stats.h"

// Composes the body for the current mailbox of the run record into a new heap text
// (free it with free()). E_OUTOFMEMORY and null when the text cannot be allocated.
HRESULT HrComposeReportBody(const CleanupStats* lpStats, LPSTR* lppszBody);
