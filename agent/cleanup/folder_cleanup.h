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
// What is known of the listed items just before they are moved or deleted, so that after
// a partial completion only what the call itself did is counted.
struct DisposalBaseline {
    // Given: the delivery time of the newest listed item, as far as the folder's rows are
    // read to find which listed items it holds.
    FILETIME ftNewest{};
    // A move: the target's contents, read up to its newest row before the move, so that
    // reading on gives what arrived since (null when that could not be read).
    LPMAPITABLE lpArrivals = nullptr;
    // A deletion: which listed items the folder still held.
    std::vector<BOOL> rgfPresent;
};
HRESULT HrDisposeMessages(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, CleanupStats* lpStats,
                          DisposalBaseline* lpBaseline);
HRESULT HrDeleteMessages(CMapiFolder* lpFolder, LPENTRYLIST lpEntries);
HRESULT HrMoveToDeletedItems(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries,
                             LPMAPITABLE* lppArrivals);
HRESULT HrMoveToCleanupFolder(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries,
                              LPMAPITABLE* lppArrivals);
// An item of a folder's list, as its row gave it.
struct CollectedItem {
    ULONG cb;
    size_t ibKey;  // its search key in the folder's key bytes
    ULONG cbKey;   // 0 when the row gave none
};
// After a move or deletion that reports a partial completion: the number and size of the
// listed items that this call moved or deleted. An item the source still holds did not go,
// nor did one that was gone before the call: a deletion counts only what the folder held
// just before it, and a move only what arrived in the target since then, known by its
// search key, which the store keeps across a move.
void CountItemsGone(LPMAPIFOLDER lpSource, LPENTRYLIST lpEntries, const std::vector<CollectedItem>& rgItems,
                    const std::vector<BYTE>& rgbKeys, const DisposalBaseline& baseline, ULONG* lpcItems,
                    uint64_t* lpcbItems);
void GetFolderAgeLimit(CMapiFolder* lpFolder, CleanupStats* lpStats, ULONG* lpcDays);
// TRUE when an item delivered at ftDelivery is more than cDays days old now. A limit
// too large to express as a time span is never reached.
BOOL FIsOlderThan(ULONG cDays, FILETIME ftDelivery);
HRESULT HrPurgeDeletedItems(CMapiFolder* lpTop, CleanupStats* lpStats);
