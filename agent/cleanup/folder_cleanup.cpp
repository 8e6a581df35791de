// The folder walk, item aging, the moves and the purge of one mailbox.
#include "folder_cleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleanup_report.h"
#include "engine_codes.h"
#include "mapi_list_utils.h"

namespace {

const char szSystemCleanup[] = "System Cleanup";
const char szSystemCleanupComment[] = "System Cleanup folder";
const char szTopOfStore[] = "Top of Information Store";
constexpr size_t cchMirrorName = 79 + 1;
constexpr ULONG cMirrorLevelsMax = 50;
constexpr int64_t cTicksPerDay = 864000000000;

enum { iColEntryId, iColDeliveryTime, iColSize, iColSearchKey };

BOOL FIsSystemCleanupName(const SPropValue& value)
{
    return PROP_TYPE(value.ulPropTag) == PT_STRING8 && lstrcmpiA(value.Value.lpszA, szSystemCleanup) == 0;
}

void CountDisposed(ULONG cItems, uint64_t cbItems, CleanupStats* lpStats)
{
    if (lpStats->ulMode == ulModeDelete) {
        lpStats->cDeleted += cItems;
        lpStats->cbDeleted += cbItems;
    } else {
        lpStats->cMoved += cItems;
        lpStats->cbMoved += cbItems;
    }
    lpStats->cItemsPass += cItems;
}

uint64_t UllFileTime(FILETIME ft)
{
    return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

// The folder's contents table with the columns, sorted by delivery time ascending and at
// its beginning. On a failure the table, when there is one, is still given.
HRESULT HrOpenOldestFirst(LPMAPIFOLDER lpFolder, LPSPropTagArray lpColumns, LPMAPITABLE* lppTable)
{
    SizedSSortOrderSet<1> sort{1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_ASCEND}}};
    HRESULT hr = lpFolder->GetContentsTable(MAPI_DEFERRED_ERRORS, lppTable);
    if (SUCCEEDED(hr)) hr = (*lppTable)->SetColumns(lpColumns, 0);
    if (SUCCEEDED(hr)) hr = (*lppTable)->SortTable(sort.get(), 0);
    if (SUCCEEDED(hr)) hr = (*lppTable)->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
    return hr;
}

// Which listed items the folder holds now: an entry ID names an item only until it moves.
// The folder's rows are read oldest first, as the walk read them, as far as the newest
// listed item (ftNewest): a few batches for the whole list, where opening each item would
// cost a call apiece. A batch is no longer than the list, so a folder that still holds
// a short list's items as the walk saw them is read no further than they go. FALSE when
// the rows cannot be read.
BOOL FItemsPresent(LPMAPIFOLDER lpFolder, LPENTRYLIST lpEntries, FILETIME ftNewest, std::vector<BOOL>* lprgfPresent)
{
    std::unordered_map<std::string_view, ULONG> listed;
    for (ULONG i = 0; i < lpEntries->cValues; i++)
        listed.emplace(std::string_view(reinterpret_cast<const char*>(lpEntries->lpbin[i].lpb), lpEntries->lpbin[i].cb), i);
    lprgfPresent->assign(lpEntries->cValues, FALSE);

    LPMAPITABLE lpTable = nullptr;
    SizedSPropTagArray<2> columns{2, {PR_ENTRYID, PR_MESSAGE_DELIVERY_TIME}};
    HRESULT hr = HrOpenOldestFirst(lpFolder, columns.get(), &lpTable);
    BOOL fPastNewest = FALSE;
    while (SUCCEEDED(hr) && !listed.empty() && !fPastNewest) {
        LPSRowSet lpRows = nullptr;
        hr = HrQueryRowBatch(lpTable, std::min(lpEntries->cValues, cRowsPerBatch), &lpRows);
        if (hr == E_AGENT_END_OF_TABLE) {
            hr = S_OK;
            break;
        }
        if (FAILED(hr)) break;
        for (ULONG iRow = 0; iRow < lpRows->cRows && !fPastNewest; iRow++) {
            const SPropValue* lpProps = lpRows->aRow[iRow].lpProps;
            // An item without a delivery time comes after every one that has one.
            if (PROP_TYPE(lpProps[1].ulPropTag) != PT_SYSTIME ||
                UllFileTime(lpProps[1].Value.ft) > UllFileTime(ftNewest)) {
                fPastNewest = TRUE;
                break;
            }
            if (PROP_TYPE(lpProps[0].ulPropTag) != PT_BINARY) continue;
            auto found = listed.find(
                std::string_view(reinterpret_cast<const char*>(lpProps[0].Value.bin.lpb), lpProps[0].Value.bin.cb));
            if (found == listed.end()) continue;
            (*lprgfPresent)[found->second] = TRUE;
            listed.erase(found);
        }
        FreeProws(lpRows);
    }
    if (lpTable != nullptr) lpTable->Release();
    return SUCCEEDED(hr);
}

// Just before a move: the target's contents table, placed after its newest row, so that
// reading on gives only what arrives after it. Null when the table cannot be read; the
// move goes ahead either way.
LPMAPITABLE LpMarkArrivals(LPMAPIFOLDER lpTarget)
{
    LPMAPITABLE lpTable = nullptr;
    SizedSPropTagArray<1> columns{1, {PR_SEARCH_KEY}};
    HRESULT hr = lpTarget->GetContentsTable(0, &lpTable);
    if (SUCCEEDED(hr)) hr = lpTable->SetColumns(columns.get(), 0);
    if (SUCCEEDED(hr)) hr = lpTable->SeekRow(BOOKMARK_END, 0, nullptr);
    if (FAILED(hr) && lpTable != nullptr) {
        lpTable->Release();
        lpTable = nullptr;
    }
    return lpTable;
}

// Which of the items gone from the source arrived through the arrivals table, each known
// by its search key (an item and its copies share one, so each row takes one item). FALSE
// when the table could not be read to its end.
BOOL FReadArrivals(LPMAPITABLE lpArrivals, const std::vector<CollectedItem>& rgItems, const std::vector<BYTE>& rgbKeys,
                   const std::vector<BOOL>& rgfGone, std::vector<BOOL>* lprgfArrived)
{
    std::unordered_multimap<std::string_view, ULONG> awaited;
    for (ULONG i = 0; i < rgItems.size(); i++) {
        if (rgfGone[i] && rgItems[i].cbKey > 0)
            awaited.emplace(std::string_view(reinterpret_cast<const char*>(rgbKeys.data()) + rgItems[i].ibKey,
                                             rgItems[i].cbKey),
                            i);
    }
    lprgfArrived->assign(rgItems.size(), FALSE);
    while (!awaited.empty()) {
        LPSRowSet lpRows = nullptr;
        HRESULT hr = HrQueryRowBatch(lpArrivals, cRowsPerBatch, &lpRows);
        if (hr == E_AGENT_END_OF_TABLE) break;
        if (FAILED(hr)) return FALSE;
        for (ULONG iRow = 0; iRow < lpRows->cRows; iRow++) {
            const SPropValue& key = lpRows->aRow[iRow].lpProps[0];
            if (PROP_TYPE(key.ulPropTag) != PT_BINARY) continue;
            auto found = awaited.find(std::string_view(reinterpret_cast<const char*>(key.Value.bin.lpb), key.Value.bin.cb));
            if (found == awaited.end()) continue;
            (*lprgfArrived)[found->second] = TRUE;
            awaited.erase(found);
        }
        FreeProws(lpRows);
    }
    return TRUE;
}

}  // namespace

HRESULT HrCleanupMailbox(CMailboxStore* lpStore, CMapiEntryId* lpOwnerEntryId, CleanupStats* lpStats)
{
    lpStats->fLimitReached = 0;
    lpStats->cItemsMailbox = 0;
    lpStats->cDeletedMailbox = 0;
    lpStats->cReportLines = 0;
    lpStats->pReportHead = nullptr;
    lpStats->pReportTail = nullptr;

    CIpmSubtreeFolder top(lpStore);
    HRESULT hr = top.HrOpen(MAPI_MODIFY);
    if (SUCCEEDED(hr)) hr = HrProcessFolderTree(&top, &top, lpStats);
    if (SUCCEEDED(hr)) hr = HrPurgeDeletedItems(&top, lpStats);
    if (SUCCEEDED(hr)) hr = HrSendCleanupReport(lpOwnerEntryId, lpStats);
    FreeReportLines(lpStats);
    return hr;
}

HRESULT HrProcessFolderTree(CMapiFolder* lpTop, CMapiFolder* lpFolder, CleanupStats* lpStats)
{
    HRESULT hr = HrProcessFolderContents(lpTop, lpFolder, lpStats);
    if (FAILED(hr)) return hr;
    if (lpStats->fLimitReached) return S_OK;

    LPMAPITABLE lpTable = nullptr;
    LPSRowSet lpRows = nullptr;
    SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_ENTRYID}};
    ULONG cRows = 0;
    hr = lpFolder->lpFolder->GetHierarchyTable(0, &lpTable);
    if (SUCCEEDED(hr)) hr = lpTable->SetColumns(columns.get(), 0);
    if (SUCCEEDED(hr)) hr = lpTable->GetRowCount(0, &cRows);
    if (SUCCEEDED(hr) && cRows > 0) {
        hr = lpTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
        if (SUCCEEDED(hr)) hr = lpTable->QueryRows(static_cast<LONG>(cRows), 0, &lpRows);
    }
    if (SUCCEEDED(hr) && lpRows != nullptr) {
        hr = S_OK;
        for (ULONG i = 0; i < lpRows->cRows; i++) {
            const SRow& row = lpRows->aRow[i];
            if (FIsSystemCleanupName(row.lpProps[0])) continue;
            CEntryIdFolder subfolder(static_cast<CMsgStore*>(lpTop->lpParent));
            HRESULT hrCopy = subfolder.HrSetEntryIdFromProp(&row.lpProps[1]);
            if (FAILED(hrCopy)) {
                hr = hrCopy;
                break;
            }
            if (hrCopy != S_OK) continue;  // a row without an entry ID names nothing to open
            CDeletedItemsFolder deletedItems(static_cast<CMsgStore*>(lpTop->lpParent));
            if (deletedItems.HrGetEntryId() == S_OK && deletedItems.FIsSameFolder(&subfolder)) continue;
            if (FAILED(subfolder.HrOpen(MAPI_MODIFY))) continue;
            // A failure below a subfolder ends only that subfolder's walk.
            HrProcessFolderTree(lpTop, &subfolder, lpStats);
            if (lpStats->fLimitReached) break;
        }
    }
    if (lpRows != nullptr) FreeProws(lpRows);
    if (lpTable != nullptr) lpTable->Release();
    return hr;
}

HRESULT HrProcessFolderContents(CMapiFolder* lpTop, CMapiFolder* lpFolder, CleanupStats* lpStats)
{
    ULONG cDays = 0;
    GetFolderAgeLimit(lpFolder, lpStats, &cDays);

    LPMAPITABLE lpTable = nullptr;
    LPSRowSet lpRows = nullptr;
    LPENTRYLIST lpEntries = nullptr;
    std::vector<CollectedItem> rgItems;
    std::vector<BYTE> rgbKeys;
    DisposalBaseline baseline;
    ULONG cFolderItems = 0;
    uint64_t cbFolderItems = 0;
    // A move reads the search key too, for the count after a partial completion: it is
    // what names an item once it has moved. A deletion leaves nothing to name.
    SizedSPropTagArray<4> columns{lpStats->ulMode == ulModeDelete ? 3u : 4u,
                                  {PR_ENTRYID, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_SIZE, PR_SEARCH_KEY}};
    HRESULT hr = HrOpenOldestFirst(lpFolder->lpFolder, columns.get(), &lpTable);

    BOOL fScanEnded = FALSE;
    while (SUCCEEDED(hr) && !fScanEnded) {
        hr = HrQueryRowBatch(lpTable, cRowsPerBatch, &lpRows);
        if (hr == E_AGENT_END_OF_TABLE) {
            hr = S_OK;
            break;
        }
        if (FAILED(hr)) break;
        for (ULONG i = 0; i < lpRows->cRows && !fScanEnded; i++) {
            const SPropValue* lpProps = lpRows->aRow[i].lpProps;
            // The rows are oldest first: the first young item ends the scan. An item
            // without a delivery time is never old, and comes last.
            if (PROP_TYPE(lpProps[iColDeliveryTime].ulPropTag) != PT_SYSTIME ||
                !FIsOlderThan(cDays, lpProps[iColDeliveryTime].Value.ft)) {
                fScanEnded = TRUE;
                break;
            }
            if (PROP_TYPE(lpProps[iColEntryId].ulPropTag) != PT_BINARY) continue;
            const SBinary& entryId = lpProps[iColEntryId].Value.bin;
            hr = lpEntries == nullptr ? HrNewEntryIdList(entryId.cb, entryId.lpb, &lpEntries)
                                      : HrAddToEntryIdList(entryId.cb, entryId.lpb, lpEntries);
            if (FAILED(hr)) break;
            ULONG cbItem = PROP_TYPE(lpProps[iColSize].ulPropTag) == PT_LONG ? lpProps[iColSize].Value.ul : 0;
            const SPropValue* lpKey = lpRows->aRow[i].cValues > iColSearchKey ? &lpProps[iColSearchKey] : nullptr;
            ULONG cbKey = lpKey != nullptr && PROP_TYPE(lpKey->ulPropTag) == PT_BINARY ? lpKey->Value.bin.cb : 0;
            rgItems.push_back({cbItem, rgbKeys.size(), cbKey});
            baseline.ftNewest = lpProps[iColDeliveryTime].Value.ft;
            if (cbKey > 0) rgbKeys.insert(rgbKeys.end(), lpKey->Value.bin.lpb, lpKey->Value.bin.lpb + cbKey);
            cbFolderItems += cbItem;
            cFolderItems++;
            // The limit bounds the work, so it counts what was collected.
            lpStats->cItemsMailbox++;
            if (lpStats->cItemsMailbox >= lpStats->cItemLimit) {
                lpStats->fLimitReached = 1;
                fScanEnded = TRUE;
            }
        }
        FreeProws(lpRows);
        lpRows = nullptr;
    }

    if (SUCCEEDED(hr) && cFolderItems > 0) {
        hr = HrDisposeMessages(lpTop, lpFolder, lpEntries, lpStats, &baseline);
        // The run's counts and the report take the items only once they have really been
        // moved or deleted: after a partial completion, only those this call moved or deleted.
        if (hr == MAPI_W_PARTIAL_COMPLETION)
            CountItemsGone(lpFolder->lpFolder, lpEntries, rgItems, rgbKeys, baseline, &cFolderItems, &cbFolderItems);
        if (baseline.lpArrivals != nullptr) baseline.lpArrivals->Release();
        if (SUCCEEDED(hr) && cFolderItems > 0) {
            CountDisposed(cFolderItems, cbFolderItems, lpStats);
            hr = HrAddReportLine(cFolderItems, lpFolder, lpStats);
        }
    }
    HrFreeEntryIdList(&lpEntries);
    if (lpTable != nullptr) lpTable->Release();
    return hr;
}

HRESULT HrQueryRowBatch(LPMAPITABLE lpTable, ULONG cRows, LPSRowSet* lppRows)
{
    *lppRows = nullptr;
    LPSRowSet lpRows = nullptr;
    HRESULT hr = lpTable->QueryRows(static_cast<LONG>(cRows), 0, &lpRows);
    if (FAILED(hr)) return E_FAIL;
    if (lpRows == nullptr || lpRows->cRows == 0) {
        FreeProws(lpRows);
        return E_AGENT_END_OF_TABLE;
    }
    *lppRows = lpRows;
    return hr;
}

HRESULT HrDisposeMessages(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, CleanupStats* lpStats,
                          DisposalBaseline* lpBaseline)
{
    if (lpEntries == nullptr) return E_AGENT_END_OF_TABLE;
    if (lpStats->ulMode == ulModeDelete) {
        // A deletion leaves nothing to find afterwards: what the folder still holds is
        // taken just before it.
        if (!FItemsPresent(lpFolder->lpFolder, lpEntries, lpBaseline->ftNewest, &lpBaseline->rgfPresent))
            lpBaseline->rgfPresent.clear();
        return HrDeleteMessages(lpFolder, lpEntries);
    }
    if (lpStats->ulMode == ulModeDeletedItems)
        return HrMoveToDeletedItems(lpTop, lpFolder, lpEntries, &lpBaseline->lpArrivals);
    return HrMoveToCleanupFolder(lpTop, lpFolder, lpEntries, &lpBaseline->lpArrivals);
}

HRESULT HrDeleteMessages(CMapiFolder* lpFolder, LPENTRYLIST lpEntries)
{
    return lpFolder->lpFolder->DeleteMessages(lpEntries, 0, nullptr, 0);
}

HRESULT HrMoveToDeletedItems(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, LPMAPITABLE* lppArrivals)
{
    CDeletedItemsFolder deletedItems(static_cast<CMsgStore*>(lpTop->lpParent));
    HRESULT hr = deletedItems.HrOpen(MAPI_MODIFY);
    if (FAILED(hr)) return hr;
    *lppArrivals = LpMarkArrivals(deletedItems.lpFolder);
    return lpFolder->lpFolder->CopyMessages(lpEntries, &IID_IMAPIFolder, deletedItems.lpFolder, 0, nullptr,
                                            MESSAGE_MOVE | MAPI_DECLINE_OK);
}

HRESULT HrMoveToCleanupFolder(CMapiFolder* lpTop, CMapiFolder* lpFolder, LPENTRYLIST lpEntries, LPMAPITABLE* lppArrivals)
{
    LPMAPIFOLDER lpTarget = nullptr;
    HRESULT hr = lpTop->lpFolder->CreateFolder(FOLDER_GENERIC, const_cast<LPSTR>(szSystemCleanup),
                                               const_cast<LPSTR>(szSystemCleanupComment), nullptr, OPEN_IF_EXISTS,
                                               &lpTarget);
    if (FAILED(hr)) return hr;

    // Walk up from the source folder to the top, recording the names on the way.
    char rgszLevels[cMirrorLevelsMax][cchMirrorName];
    ULONG cLevels = 0;
    LPMAPIFOLDER lpCurrent = lpFolder->lpFolder;
    lpCurrent->AddRef();
    SizedSPropTagArray<2> tags{2, {PR_DISPLAY_NAME, PR_PARENT_ENTRYID}};
    while (SUCCEEDED(hr)) {
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        hr = lpCurrent->GetProps(tags.get(), 0, &cValues, &lpProps);
        if (FAILED(hr)) break;
        if (PROP_TYPE(lpProps[0].ulPropTag) != PT_STRING8 || PROP_TYPE(lpProps[1].ulPropTag) != PT_BINARY) {
            hr = MAPI_E_NOT_FOUND;
        } else if (lstrcmpiA(lpProps[0].Value.lpszA, szTopOfStore) == 0 || cLevels == cMirrorLevelsMax) {
            // A folder deeper than the mirror holds is mirrored by the levels nearest to
            // it, so that its old items move like any other.
            MAPIFreeBuffer(lpProps);
            break;
        } else {
            lstrcpynA(rgszLevels[cLevels++], lpProps[0].Value.lpszA, cchMirrorName);
            ULONG ulObjType = 0;
            LPUNKNOWN lpParent = nullptr;
            hr = lpFolder->lpFolder->OpenEntry(lpProps[1].Value.bin.cb,
                                               reinterpret_cast<LPENTRYID>(lpProps[1].Value.bin.lpb), nullptr,
                                               MAPI_MODIFY, &ulObjType, &lpParent);
            if (SUCCEEDED(hr)) {
                lpCurrent->Release();
                lpCurrent = static_cast<LPMAPIFOLDER>(lpParent);
            }
        }
        MAPIFreeBuffer(lpProps);
    }
    lpCurrent->Release();

    // Create the mirror from the outermost level down to the source folder's own name.
    while (SUCCEEDED(hr) && cLevels > 0) {
        LPMAPIFOLDER lpChild = nullptr;
        hr = lpTarget->CreateFolder(FOLDER_GENERIC, rgszLevels[--cLevels], const_cast<LPSTR>(szSystemCleanupComment),
                                    nullptr, OPEN_IF_EXISTS, &lpChild);
        if (SUCCEEDED(hr)) {
            lpTarget->Release();
            lpTarget = lpChild;
        }
    }
    if (SUCCEEDED(hr)) {
        *lppArrivals = LpMarkArrivals(lpTarget);
        hr = lpFolder->lpFolder->CopyMessages(lpEntries, &IID_IMAPIFolder, lpTarget, 0, nullptr,
                                              MESSAGE_MOVE | MAPI_DECLINE_OK);
    }
    lpTarget->Release();
    return hr;
}

void CountItemsGone(LPMAPIFOLDER lpSource, LPENTRYLIST lpEntries, const std::vector<CollectedItem>& rgItems,
                    const std::vector<BYTE>& rgbKeys, const DisposalBaseline& baseline, ULONG* lpcItems,
                    uint64_t* lpcbItems)
{
    // An item whose row could not be read is taken as gone.
    std::vector<BOOL> rgfGone;
    FItemsPresent(lpSource, lpEntries, baseline.ftNewest, &rgfGone);
    for (ULONG i = 0; i < lpEntries->cValues; i++)
        rgfGone[i] = !rgfGone[i] && (baseline.rgfPresent.empty() || baseline.rgfPresent[i]);
    // Without the target's rows nothing better is known than what left the source.
    std::vector<BOOL> rgfArrived;
    if (baseline.lpArrivals != nullptr && FReadArrivals(baseline.lpArrivals, rgItems, rgbKeys, rgfGone, &rgfArrived))
        rgfGone = rgfArrived;

    *lpcItems = 0;
    *lpcbItems = 0;
    for (ULONG i = 0; i < lpEntries->cValues; i++) {
        if (!rgfGone[i]) continue;
        (*lpcItems)++;
        *lpcbItems += rgItems[i].cb;
    }
}

void GetFolderAgeLimit(CMapiFolder* lpFolder, CleanupStats* lpStats, ULONG* lpcDays)
{
    auto* lpStore = static_cast<CMsgStore*>(lpFolder->lpParent);
    CInboxFolder inbox(lpStore);
    CSentItemsFolder sentItems(lpStore);
    CDeletedItemsFolder deletedItems(lpStore);
    if (inbox.HrGetEntryId() == S_OK && inbox.FIsSameFolder(lpFolder))
        *lpcDays = lpStats->cDaysInbox;
    else if (sentItems.HrGetEntryId() == S_OK && sentItems.FIsSameFolder(lpFolder))
        *lpcDays = lpStats->cDaysSentItems;
    else if (deletedItems.HrGetEntryId() == S_OK && deletedItems.FIsSameFolder(lpFolder))
        *lpcDays = lpStats->cDaysDeletedItems;
    else
        *lpcDays = lpStats->cDaysOther;
}

BOOL FIsOlderThan(ULONG cDays, FILETIME ftDelivery)
{
    // Past this many days the span no longer fits a signed 64-bit file time.
    if (cDays > INT64_MAX / cTicksPerDay) return FALSE;
    FILETIME ftNow;
    GetSystemTimeAsFileTime(&ftNow);
    int64_t llNow = static_cast<int64_t>((uint64_t{ftNow.dwHighDateTime} << 32) | ftNow.dwLowDateTime);
    int64_t llDelivery = static_cast<int64_t>((uint64_t{ftDelivery.dwHighDateTime} << 32) | ftDelivery.dwLowDateTime);
    int64_t llThreshold = static_cast<int64_t>(cDays) * cTicksPerDay;
    // A delivery time past now is younger than any limit, and one beyond the file-time
    // range is no time at all; neither may make the subtraction wrap.
    if (llDelivery < 0 || llDelivery > llNow) return FALSE;
    return llNow - llDelivery > llThreshold;
}

HRESULT HrPurgeDeletedItems(CMapiFolder* lpTop, CleanupStats* lpStats)
{
    if (lpStats->fLimitReached) return S_OK;
    CDeletedItemsFolder deletedItems(static_cast<CMsgStore*>(lpTop->lpParent));
    HRESULT hr = deletedItems.HrOpen(MAPI_MODIFY);
    if (FAILED(hr)) return hr;
    ULONG ulMode = lpStats->ulMode;
    lpStats->ulMode = ulModeDelete;
    lpStats->cItemsPass = 0;
    lpStats->cDeletedMailbox = 0;
    HrProcessFolderTree(lpTop, &deletedItems, lpStats);
    lpStats->cDeletedMailbox = lpStats->cItemsPass;
    lpStats->ulMode = ulMode;
    return hr;
}
