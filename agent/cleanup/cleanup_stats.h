// The record of one cleanup run: the current container entry's settings, the current
// mailbox's counts and report lines, and the run's totals for the summary.
#pragma once

#include <cstdint>

#include "simhost/wintypes.h"

inline constexpr ULONG ulModeDeletedItems = 0;    // move old items to Deleted Items
inline constexpr ULONG ulModeSystemCleanup = 1;   // move them into the "System Cleanup" tree
inline constexpr ULONG ulModeDelete = 2;          // delete them; only during the purge

inline constexpr size_t cchReportName = 60;       // 59 characters and the NUL

// One folder from which items were moved, in the order of the folder walk.
struct ReportLine {
    ULONG cItems;
    char szFolder[cchReportName];
    ReportLine* pPrev;
    ReportLine* pNext;
};

struct CleanupStats {
    // The current container entry's settings.
    ULONG ulMode;
    ULONG cDaysInbox;
    ULONG cDaysSentItems;
    ULONG cDaysOther;
    ULONG cDaysDeletedItems;
    ULONG cItemLimit;
    // The current mailbox.
    ULONG cItemsMailbox;      // moves and deletions together, against cItemLimit
    ULONG fLimitReached;
    ULONG cItemsPass;         // items moved or deleted since the purge began
    ULONG cDeletedMailbox;    // items deleted by the purge
    ULONG cReportLines;
    ReportLine* pReportHead;
    ReportLine* pReportTail;
    char szDisplayName[cchReportName];
    // The run's totals, of what was really moved or deleted. The byte sums are 64-bit,
    // so that a run that moves more than 4 GB reports its true size.
    ULONG cMailboxes;
    ULONG cMoved;
    uint64_t cbMoved;
    ULONG cDeleted;
    uint64_t cbDeleted;
};
