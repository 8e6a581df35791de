// The run over the configured containers and their mailboxes, and its summary.
#include "mailbox_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "agent_session.h"
#include "event_log_writer.h"
#include "folder_cleanup.h"
#include "kestdata_configuration.h"
#include "mapi_list_utils.h"

namespace {

// The value a number field takes when it reads as zero, which covers an empty field, one with no
// digits, or a literal 0. For example, "abc" parses to 0 and is stored as 200.
constexpr ULONG ulDefaultNumber = 200;

// Expects g_schedule.lpConfigValues to hold an accepted array. Its layout check ensures that the
// fixed string positions and each counted container entry are non-null strings.
LPCSTR SzConfigValue(ULONG iValue)
{
    return g_schedule.lpConfigValues[iValue].Value.lpszA;
}

char ChSeparator()
{
    // An empty separator string gives '\0'. Both parsers then find no field end, so every
    // container entry is refused.
    return SzConfigValue(iKestSeparator)[0];
}

// The local date as MM/DD/YY and time as HH:MM:SS.
void FormatNow(char (&szDate)[24], char (&szTime)[24])
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    // The year is given as its last two digits.
    snprintf(szDate, sizeof(szDate), "%02u/%02u/%02u", st.wMonth, st.wDay, st.wYear % 100u);
    snprintf(szTime, sizeof(szTime), "%02u:%02u:%02u", st.wHour, st.wMinute, st.wSecond);
}

// Sizes above a million bytes in decimal megabytes, others in binary kilobytes.
double DblSize(uint64_t cb, LPCSTR* ppszUnit)
{
    // For example, 1,500,000 bytes reads as 1.50 Mb. Exactly 1,000,000 bytes is not above the
    // threshold, so it reads as 976.56 Kb (1,000,000 / 1024).
    double dbl = static_cast<double>(cb);
    if (dbl > 1000000.0) {
        *ppszUnit = "Mb";
        return dbl * 0.000001;
    }
    *ppszUnit = "Kb";
    return dbl * 0.0009765625;
}

void LogSummary(const char* pszStartDate, const char* pszStartTime, const CleanupStats& stats)
{
    char szDate[24], szTime[24];
    FormatNow(szDate, szTime);
    LPCSTR pszMovedUnit = nullptr, pszDeletedUnit = nullptr;
    double dblMoved = DblSize(stats.cbMoved, &pszMovedUnit);
    double dblDeleted = DblSize(stats.cbDeleted, &pszDeletedUnit);
    // snprintf cuts the summary to the buffer rather than overrunning it.
    char szSummary[640];
    snprintf(szSummary, sizeof(szSummary),
             "The Sorvane Agent has completed processing mailboxes\r\nStarted at:\t%s %s\r\nCompleted at:\t%s "
             "%s\r\nMailboxes processed:\t%u\r\nNumber of msgs moved:\t%u\r\nSize of msgs moved:\t%.2f "
             "%s\r\nNumber of msgs deleted from Deleted Items folder:\t%u\r\nSize of msgs deleted from Deleted Items "
             "Folder:\t%.2f %s.",
             pszStartDate, pszStartTime, szDate, szTime, stats.cMailboxes, stats.cMoved, dblMoved, pszMovedUnit,
             stats.cDeleted, dblDeleted, pszDeletedUnit);
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, szSummary, 0);
}

void LogContainerError(LPCSTR pszPath)
{
    // szPath is at most cchContainerPath - 1 characters. The fixed text adds 40 characters, so the
    // 64 spare bytes hold the whole event.
    char szEvent[cchContainerPath + 64];
    snprintf(szEvent, sizeof(szEvent), "Sorvane Agent could not open container %s.", pszPath);
    LogAgentEvent(EVENT_AGENT_ERROR, 1, szEvent, 0);
}

// Reads one container entry into the run record and the exclusion list, and gives its
// container path. FALSE when the entry is malformed: a field runs off its end, or a
// number field is longer than a number can be.
BOOL FReadContainerEntry(ULONG iEntry, LPSTR szPath, CleanupStats* lpStats, LPCSTR* ppszExclusions)
{
    // The entry reads as name, separator, mode character, one unread character, five
    // separator-ended numbers, two unread characters, then the exclusion list. For example, with
    // ';', "Users;T;30;..." gives a path ending in "Users", returns 6, and reads 'T' at index 6
    // and the first number from index 8.
    LPCSTR pszEntry = SzConfigValue(iKestFirstContainer + iEntry);
    size_t cchEntry = strlen(pszEntry);
    size_t ich = CchBuildContainerPath(iEntry, szPath);
    // ich is at most cchEntry, because the separator was found inside the entry, so the
    // subtraction cannot wrap. At least the mode character and the one after it must remain.
    if (ich == 0 || cchEntry - ich < 2) return FALSE;
    char chMode = pszEntry[ich];
    // Any character other than 'T' or 't' selects system cleanup. Mode and limits are written into
    // the shared stats, so each entry replaces the previous entry's settings for the mailboxes
    // that follow.
    lpStats->ulMode = chMode == 'T' || chMode == 't' ? ulModeDeletedItems : ulModeSystemCleanup;
    ich += 2;

    // Read in this order: the day limits for Inbox, Sent Items, other folders and Deleted Items,
    // then the item limit.
    ULONG* rgpulNumbers[] = {&lpStats->cDaysInbox, &lpStats->cDaysSentItems, &lpStats->cDaysOther,
                             &lpStats->cDaysDeletedItems, &lpStats->cItemLimit};
    // A negative number becomes a large unsigned one: an age no item reaches, or an item
    // limit of no practical bound.
    for (ULONG* pulNumber : rgpulNumbers) {
        size_t cchField = CchParseEntryNumber(pszEntry + ich, pulNumber);
        if (cchField == 0) return FALSE;
        ich += cchField;
    }
    // Two characters that are not read; an entry may end before them.
    ich += cchEntry - ich < 2 ? cchEntry - ich : 2;
    *ppszExclusions = pszEntry + ich;
    return TRUE;
}

}  // namespace

size_t CchBuildContainerPath(ULONG iEntry, LPSTR szPath)
{
    // Zeroing first keeps the path terminated, because the memcpy below never writes a terminator
    // itself.
    std::memset(szPath, 0, cchContainerPath);
    LPCSTR pszDelimiter = SzConfigValue(iKestDelimiter);
    // snprintf returns the length it wanted, which may exceed what fits. A negative return is
    // treated as a full buffer, so no name is copied.
    int cchPrefix = snprintf(szPath, cchContainerPath, "%s%s%s%s", SzConfigValue(iKestOrganisation), pszDelimiter,
                             SzConfigValue(iKestSite), pszDelimiter);
    LPCSTR pszEntry = SzConfigValue(iKestFirstContainer + iEntry);
    char chSeparator = ChSeparator();
    // The container name runs to the first separator, or to the end of the entry when there is
    // none. In that case the path is still filled for the error event, but 0 is returned.
    LPCSTR pszEnd = chSeparator == '\0' ? nullptr : strchr(pszEntry, chSeparator);
    size_t cchName = pszEnd != nullptr ? static_cast<size_t>(pszEnd - pszEntry) : strlen(pszEntry);
    size_t cchUsed = cchPrefix < 0 ? cchContainerPath : static_cast<size_t>(cchPrefix);
    // The event names what was read, cut to the buffer; the entry is refused.
    size_t cchCopied = cchUsed < cchContainerPath - 1 ? std::min(cchName, cchContainerPath - 1 - cchUsed) : 0;
    std::memcpy(szPath + std::min(cchUsed, cchContainerPath - 1), pszEntry, cchCopied);
    if (pszEnd == nullptr || cchUsed + cchName > cchContainerPath - 1) return 0;
    // This is the offset just past the separator. For example, with organisation "Org", site
    // "Site", delimiter "/" and entry "Users;T;...", szPath is "Org/Site/Users" and 6 is returned.
    return cchName + 1;
}

size_t CchParseEntryNumber(LPCSTR pszField, ULONG* pulValue)
{
    char chSeparator = ChSeparator();
    LPCSTR pszEnd = chSeparator == '\0' ? nullptr : strchr(pszField, chSeparator);
    // A field must end in a separator. A last number with nothing after it is refused.
    if (pszEnd == nullptr) return 0;
    size_t cchField = static_cast<size_t>(pszEnd - pszField);
    // Cut to the buffer, a longer field would read as another number.
    if (cchField >= cchEntryNumber) return 0;
    char szNumber[cchEntryNumber];
    // lstrcpynA's count includes the terminator, so cchField + 1 copies exactly the field's
    // characters.
    lstrcpynA(szNumber, pszField, static_cast<int>(cchField + 1));

    LPCSTR psz = szNumber;
    while (*psz == ' ' || *psz == '\t') psz++;
    BOOL fNegative = *psz == '-';
    if (*psz == '-' || *psz == '+') psz++;
    int64_t llValue = 0;
    // Reading stops at the first non-digit, so trailing text is ignored. Capping at 2^32 keeps the
    // accumulation from overflowing int64. For example, "99999999999" stops at 4294967296 and is
    // then clamped to 2147483647.
    for (; *psz >= '0' && *psz <= '9'; psz++) llValue = std::min<int64_t>(llValue * 10 + (*psz - '0'), INT64_C(1) << 32);
    if (fNegative) llValue = -llValue;
    llValue = std::clamp<int64_t>(llValue, INT32_MIN, INT32_MAX);
    *pulValue = llValue == 0 ? ulDefaultNumber : static_cast<ULONG>(static_cast<LONG>(llValue));
    return cchField + 1;
}

HRESULT HrOpenContainerByPath(LPCSTR pszPath, char chDelimiter, LPABCONT* lppContainer)
{
    *lppContainer = nullptr;
    ULONG ulObjType = 0;
    LPUNKNOWN lpRoot = nullptr;
    // A null entry ID opens the root of the address book hierarchy. The caller releases the
    // container returned in *lppContainer, which stays null on any failure.
    HRESULT hr = g_lpAgentAddrBook->OpenEntry(0, nullptr, nullptr, 0, &ulObjType, &lpRoot);
    if (FAILED(hr)) return hr;

    ULONG cbEntryId = 0;
    LPENTRYID lpEntryId = nullptr;
    auto lpRootContainer = static_cast<LPABCONT>(lpRoot);
    // pszPath already includes the organisation and site, so the walk starts at the root.
    hr = HrFindContainerEntryId(lpRootContainer, pszPath, chDelimiter, &cbEntryId, &lpEntryId);
    if (SUCCEEDED(hr)) {
        LPUNKNOWN lpContainer = nullptr;
        hr = lpRootContainer->OpenEntry(cbEntryId, lpEntryId, nullptr, 0, &ulObjType, &lpContainer);
        if (SUCCEEDED(hr)) *lppContainer = static_cast<LPABCONT>(lpContainer);
    }
    MAPIFreeBuffer(lpEntryId);
    lpRoot->Release();
    return hr;
}

HRESULT HrFindContainerEntryId(LPABCONT lpRoot, LPCSTR pszPath, char chDelimiter, ULONG* lpcbEntryId,
                               LPENTRYID* lppEntryId)
{
    *lpcbEntryId = 0;
    *lppEntryId = nullptr;
    char szSeparators[2] = {chDelimiter, '\0'};
    ULONG cElements = 0;
    LPSTR* rgpszElements = nullptr;
    // For example, "Org/Site/Users" splits into three elements. Org and Site are opened as
    // containers, and only the entry ID of Users is returned, unopened.
    HRESULT hr = HrSplitOnSeparators(pszPath, szSeparators, &cElements, &rgpszElements);
    if (FAILED(hr)) return hr;
    // A path of no element names no container; the root never stands in for one.
    if (cElements == 0) hr = E_FAIL;

    LPABCONT lpCurrent = lpRoot;
    ULONG cbEntryId = 0;
    LPENTRYID lpEntryId = nullptr;
    for (ULONG i = 0; SUCCEEDED(hr) && i < cElements; i++) {
        // Only the last element's entry ID survives the loop. The ID of each earlier element is
        // released once it has been opened.
        MAPIFreeBuffer(lpEntryId);
        lpEntryId = nullptr;
        hr = HrFindChildEntryId(lpCurrent, rgpszElements[i], &cbEntryId, &lpEntryId);
        if (FAILED(hr) || i + 1 == cElements) break;
        ULONG ulObjType = 0;
        LPUNKNOWN lpNext = nullptr;
        hr = lpCurrent->OpenEntry(cbEntryId, lpEntryId, nullptr, MAPI_DEFERRED_ERRORS, &ulObjType, &lpNext);
        // An intermediate element that opens as something other than a container ends the walk.
        if (SUCCEEDED(hr) && ulObjType != MAPI_ABCONT) {
            lpNext->Release();
            hr = E_FAIL;
        }
        if (FAILED(hr)) {
            // Open failures are reported as E_FAIL. A failed name lookup keeps its own code.
            hr = E_FAIL;
            break;
        }
        // The caller's root is never released here.
        if (lpCurrent != lpRoot) lpCurrent->Release();
        lpCurrent = static_cast<LPABCONT>(lpNext);
    }
    if (lpCurrent != lpRoot) lpCurrent->Release();
    MAPIFreeBuffer(rgpszElements);
    if (FAILED(hr)) {
        MAPIFreeBuffer(lpEntryId);
        return hr;
    }
    *lpcbEntryId = cbEntryId;
    *lppEntryId = lpEntryId;
    return S_OK;
}

HRESULT HrFindChildEntryId(LPABCONT lpContainer, LPCSTR pszName, ULONG* lpcbEntryId, LPENTRYID* lppEntryId)
{
    LPMAPITABLE lpTable = nullptr;
    LPSRowSet lpRows = nullptr;
    SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_ENTRYID}};
    ULONG cRows = 0;
    HRESULT hr = lpContainer->GetHierarchyTable(0, &lpTable);
    if (SUCCEEDED(hr)) hr = lpTable->SetColumns(columns.get(), 0);
    if (SUCCEEDED(hr)) hr = lpTable->GetRowCount(0, &cRows);
    if (SUCCEEDED(hr)) hr = lpTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
    if (SUCCEEDED(hr) && cRows == 0) hr = E_FAIL;
    // The whole hierarchy table is read in one QueryRows call. An empty table fails before the
    // read.
    if (SUCCEEDED(hr) && FAILED(lpTable->QueryRows(static_cast<LONG>(cRows), 0, &lpRows))) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = E_FAIL;
        for (ULONG i = 0; lpRows != nullptr && i < lpRows->cRows; i++) {
            const SPropValue* lpProps = lpRows->aRow[i].lpProps;
            // Names are compared without regard to case, and the first matching row wins. Rows
            // whose name or entry ID has an unexpected type are skipped. No match leaves E_FAIL.
            if (PROP_TYPE(lpProps[0].ulPropTag) != PT_STRING8 || PROP_TYPE(lpProps[1].ulPropTag) != PT_BINARY ||
                lstrcmpiA(lpProps[0].Value.lpszA, pszName) != 0)
                continue;
            LPVOID lpv = nullptr;
            // The entry ID is copied into its own buffer because the row set is freed before
            // returning.
            if (FAILED(MAPIAllocateBuffer(lpProps[1].Value.bin.cb, &lpv))) {
                hr = E_OUTOFMEMORY;
                break;
            }
            std::memcpy(lpv, lpProps[1].Value.bin.lpb, lpProps[1].Value.bin.cb);
            *lpcbEntryId = lpProps[1].Value.bin.cb;
            *lppEntryId = static_cast<LPENTRYID>(lpv);
            hr = S_OK;
            break;
        }
    }
    if (lpRows != nullptr) FreeProws(lpRows);
    if (lpTable != nullptr) lpTable->Release();
    return hr;
}

HRESULT HrProcessContainerMailboxes(LPABCONT lpContainer, LPCSTR pszStoreDN, LPCSTR pszExclusions,
                                    CleanupStats* lpStats)
{
    enum { iColName, iColAddress, iColType, iColEntryId };
    LPMAPITABLE lpTable = nullptr;
    LPSRowSet lpRows = nullptr;
    SizedSPropTagArray<4> columns{4, {PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_DISPLAY_TYPE, PR_ENTRYID}};
    ULONG cRows = 0;
    HRESULT hr = lpContainer->GetContentsTable(0, &lpTable);
    if (SUCCEEDED(hr)) hr = lpTable->SetColumns(columns.get(), 0);
    if (SUCCEEDED(hr)) hr = lpTable->GetRowCount(0, &cRows);
    // An empty container reads no rows and succeeds with nothing processed.
    if (SUCCEEDED(hr) && cRows > 0) {
        hr = lpTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
        if (SUCCEEDED(hr)) hr = lpTable->QueryRows(static_cast<LONG>(cRows), 0, &lpRows);
    }
    for (ULONG i = 0; SUCCEEDED(hr) && lpRows != nullptr && i < lpRows->cRows; i++) {
        LPSPropValue lpProps = lpRows->aRow[i].lpProps;
        if (PROP_TYPE(lpProps[iColType].ulPropTag) != PT_LONG || lpProps[iColType].Value.ul != DT_MAILUSER) continue;
        // A mail user without an address or an entry ID names no mailbox to open or report to.
        if (PROP_TYPE(lpProps[iColAddress].ulPropTag) != PT_STRING8 ||
            PROP_TYPE(lpProps[iColEntryId].ulPropTag) != PT_BINARY)
            continue;
        LPCSTR pszName = PROP_TYPE(lpProps[iColName].ulPropTag) == PT_STRING8 ? lpProps[iColName].Value.lpszA : "";
        if (FIsNameExcluded(pszExclusions, pszName)) continue;

        // Each mailbox is opened through the server's store DN and the user's address.
        CMailboxStore mailbox(g_lpAgentSession, g_lpAgentStore, pszStoreDN, lpProps[iColAddress].Value.lpszA);
        hr = mailbox.HrOpenStore(MAPI_BEST_ACCESS);
        // Any failure to open a mailbox, set its owner or clean it up stops this container.
        // RunMailboxCleanup then stops the remaining containers as well.
        if (FAILED(hr)) break;
        // The display name is recorded before cleanup so the mailbox's reports can use it.
        lstrcpynA(lpStats->szDisplayName, pszName, sizeof(lpStats->szDisplayName));
        CMapiEntryId owner;
        hr = owner.HrSetEntryIdFromProp(&lpProps[iColEntryId]);
        if (FAILED(hr)) break;
        hr = HrCleanupMailbox(&mailbox, &owner, lpStats);
        if (FAILED(hr)) break;
        // A mailbox is counted only after its cleanup succeeds.
        lpStats->cMailboxes++;
    }
    if (lpRows != nullptr) FreeProws(lpRows);
    if (lpTable != nullptr) lpTable->Release();
    // A success code carrying a warning is returned as plain S_OK.
    return SUCCEEDED(hr) ? S_OK : hr;
}

BOOL FIsNameExcluded(LPCSTR pszList, LPCSTR pszName)
{
    // A null list, an empty list, or a single comma excludes nothing.
    if (pszList == nullptr || *pszList == '\0' || lstrcmpA(pszList, ",") == 0) return FALSE;
    std::string strToken;
    LPCSTR psz = pszList;
    while (*psz != '\0') {
        psz += CchNextListToken(psz, &strToken);
        // Tokens are compared whole, without regard to case, and without trimming. In "Lab, Desk"
        // the second token is " Desk", so "Desk" is not excluded. An empty token, as in "a,,b",
        // excludes a mailbox whose name is missing.
        if (lstrcmpiA(strToken.c_str(), pszName) == 0) return TRUE;
    }
    return FALSE;
}

size_t CchNextListToken(LPCSTR pszText, std::string* pstrToken)
{
    size_t cch = strcspn(pszText, ",");
    pstrToken->assign(pszText, cch);
    // The returned count includes the comma, so the caller lands on the next token. For example,
    // "ab,cd" gives "ab" and 3.
    return pszText[cch] == ',' ? cch + 1 : cch;
}

void RunMailboxCleanup()
{
    char szStartDate[24], szStartTime[24];
    FormatNow(szStartDate, szStartTime);
    char szStart[128];
    snprintf(szStart, sizeof(szStart), "Sorvane Agent started processing mailboxes at the scheduled time of %s %s.",
             szStartDate, szStartTime);
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, szStart, 0);

    CleanupStats stats{};
    // Without accepted configuration, no container is read, and the summary still reports zeros.
    if (g_schedule.lpConfigValues == nullptr) {
        LogAgentEvent(EVENT_AGENT_ERROR, 1, "Sorvane Agent internal error.", 0);
    } else {
        ULONG cEntries = g_schedule.lpConfigValues[iKestContainerCount].Value.ul;
        char chDelimiter = SzConfigValue(iKestDelimiter)[0];
        for (ULONG k = 0; k < cEntries; k++) {
            char szPath[cchContainerPath];
            LPCSTR pszExclusions = nullptr;
            LPABCONT lpContainer = nullptr;
            // szPath is filled even when the entry is refused, so the event names what was read.
            // The first bad or unopenable entry ends the run for every later entry.
            if (!FReadContainerEntry(k, szPath, &stats, &pszExclusions) ||
                FAILED(HrOpenContainerByPath(szPath, chDelimiter, &lpContainer))) {
                LogContainerError(szPath);
                break;
            }
            char szStoreDN[cchStoreDN];
            // snprintf cuts the DN to cchStoreDN.
            snprintf(szStoreDN, sizeof(szStoreDN), "/O=%s/OU=%s/CN=Configuration/CN=Servers/CN=%s/CN=NULL",
                     SzConfigValue(iKestOrganisation), SzConfigValue(iKestSite), SzConfigValue(iKestServer));
            HRESULT hr = HrProcessContainerMailboxes(lpContainer, szStoreDN, pszExclusions, &stats);
            lpContainer->Release();
            if (FAILED(hr)) break;
        }
    }
    // The summary is logged whether the run completed or stopped early. It holds the totals
    // reached so far.
    LogSummary(szStartDate, szStartTime, stats);
}
