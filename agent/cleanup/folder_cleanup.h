// One mailbox's cleanup: the walk of its folder tree that moves items older than their
// folder's limit, the purge of Deleted Items, and the owner's report.
#pragma once

#include <vector>

#include "cleanup_stats.h"
#include "mapi_folder.h"

inline constexpr ULONG cRowsPerBatch = 50;

// Walks, purges and reports one mailbox opened with administrative privilege. A failure
// ends the whole run.
HRESULT HrCleanupMailbox(CMailboxStore* lpStore, CMapiEntryId* lpOwnerEntryId, CleanupStats* lpStats);
// The folder's own items, then its subfolders depth first; lpTop is passed down for the moves.
HRESULT HrProcessFolderTree(CMapiFolder* lpTop, CMapiFolder* lpFolder, CleanupStats* lpStats);
HRESULT HrProcessFolderContents(CMapiFolder* lpTop, CMapiFolder* lpFolder, CleanupStats* lpStats);
// The next cRows rows; E_AGENT_END_OF_TABLE at the end, E_FAIL when the read fails.
HRESULT HrQueryRowBatch(LPMAPITABLE lpTable, ULONG cRows, LPSRowSet* lppRows);
// The moves hand back, in *lppTarget, the folder they moved into when only part of the
// list moved, so that what really arrived there can be counted (null otherwise).
HRESULT HrDisposeMessages(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, CleanupStats* lpStats,
                          LPMAPIFOLDER* lppTarget);
HRESULT HrDeleteMessages(CMapiFolder* lpFolder, LPENTRYLIST lpEntries);
HRESULT HrMoveToDeletedItems(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, LPMAPIFOLDER* lppTarget);
HRESULT HrMoveToCleanupFolder(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, LPMAPIFOLDER* lppTarget);
// An item of a folder's list, as its row gave it.
struct CollectedItem {
    FILETIME ftDelivery;
    ULONG cb;
};
// After a move or deletion that reports a partial completion: the number and size of the
// listed items that really went. An item the source still holds did not go; with a
// target (a move), an item went only when it arrived there, so one taken away by its
// owner before the move is not counted.
void CountItemsGone(LPMAPIFOLDER lpSource, LPMAPIFOLDER lpTarget, LPENTRYLIST lpEntries,
                    const std::vector<CollectedItem>& rgItems, ULONG* lpcItems, uint64_t* lpcbItems);
void GetFolderAgeLimit(CMapiFolder* lpFolder, CleanupStats* lpStats, ULONG* lpcDays);
// TRUE when an item delivered at ftDelivery is more than cDays days old now. A limit
// too large to express as a time span is never reached.
BOOL FIsOlderThan(ULONG cDays, FILETIME ftDelivery);
HRESULT HrPurgeDeletedItems(CMapiFolder* lpTop, CleanupStats* lpStats);
