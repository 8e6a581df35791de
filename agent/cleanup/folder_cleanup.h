// One mailbox's cleanup: the walk of its folder tree that moves items older than their
// folder's limit, the purge of Deleted Items, and the owner's report.
#pragma once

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
HRESULT HrDisposeMessages(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, CleanupStats* lpStats);
HRESULT HrDeleteMessages(CMapiFolder* lpFolder, LPENTRYLIST lpEntries);
HRESULT HrMoveToDeletedItems(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries);
HRESULT HrMoveToCleanupFolder(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries);
void GetFolderAgeLimit(CMapiFolder* lpFolder, CleanupStats* lpStats, ULONG* lpcDays);
// TRUE when an item delivered at ftDelivery is more than cDays days old now. A limit
// too large to express as a time span is never reached.
BOOL FIsOlderThan(ULONG cDays, FILETIME ftDelivery);
HRESULT HrPurgeDeletedItems(CMapiFolder* lpTop, CleanupStats* lpStats);
