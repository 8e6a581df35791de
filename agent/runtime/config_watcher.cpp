// Every value that comes back from the directory is looked at by its type before it is
// used: a PT_ERROR tag, counter or sections value means "not there" and is never taken
// for a number or a pointer.
#include "config_watcher.h"

#include <cstring>
#include <utility>
#include <vector>

#include "config_section_blob.h"
#include "simhost/wsprintf.h"

namespace {

// The leading UTF-16 name of a section value equals lpwszName code unit by code unit,
// the terminating 0x0000 included, without reading past the value's cb bytes.
BOOL FSectionNameMatches(const SBinary& bin, LPCWSTR lpwszName)
{
    // Counts in 64 bits so 2 * iUnit + 2 cannot wrap. For the name "ab" the three code units need
    // 6 bytes, so a value with cb 5 fails at iUnit 2 before byte 5 is read.
    for (ULONG iUnit = 0;; ++iUnit) {
        if (bin.lpb == nullptr || 2 * static_cast<uint64_t>(iUnit) + 2 > bin.cb) return FALSE;
        // Builds each unit from two bytes, since the blob stores it little-endian and unaligned.
        WCHAR wch = static_cast<WCHAR>(bin.lpb[2 * iUnit] | (bin.lpb[2 * iUnit + 1] << 8));
        if (wch != lpwszName[iUnit]) return FALSE;
        if (wch == 0) return TRUE;
    }
}

// Treats both null and INVALID_HANDLE_VALUE as no handle and always leaves null behind, so a
// second call on the same field closes nothing.
void CloseWatcherHandle(HANDLE* phHandle)
{
    if (*phHandle != nullptr && *phHandle != INVALID_HANDLE_VALUE) CloseHandle(*phHandle);
    *phHandle = nullptr;
}

// The undo of an open that failed, and the end of a close.
void FreeWatcher(ConfigWatcher* lpWatcher, BOOL fLockMade)
{
    // Relies on the zero fill at allocation, so an open that failed early can call this with
    // fields that were never set.
    CloseWatcherHandle(&lpWatcher->hPollStopEvent);
    // csLock exists only after InitializeCriticalSection in HrOpenConfigWatcher, which the caller
    // signals through fLockMade.
    if (fLockMade) DeleteCriticalSection(&lpWatcher->csLock);
    UlRelease(lpWatcher->lpIdentity);
    lpWatcher->lpIdentity = nullptr;
    MAPIFreeBuffer(lpWatcher->lpSnapshot);
    lpWatcher->lpSnapshot = nullptr;
    // The section records are not freed here; HrCloseConfigWatcher pops them first.
    MAPIFreeBuffer(lpWatcher);
}

// The tag with the table's type when GetIDsFromNames left the type bits empty.
ULONG UlTypedTag(ULONG ulTag, ULONG ulType)
{
    // For example, a tag whose type bits are PT_UNSPECIFIED keeps its ID and gets PT_LONG for the
    // counter or PT_MV_BINARY for the sections, so GetProps later asks for a typed value.
    return PROP_TYPE(ulTag) == PT_UNSPECIFIED ? CHANGE_PROP_TYPE(ulTag, ulType) : ulTag;
}

// Reads the sections property, an absent one read as an empty one.
HRESULT HrReadSections(ConfigWatcher* lpWatcher, LPSPropValue* lppSections)
{
    *lppSections = nullptr;
    SizedSPropTagArray<1> sptaSections = {1, {lpWatcher->ulSectionsTag}};
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    HRESULT hr = lpWatcher->lpIdentity->GetProps(sptaSections.get(), 0, &cValues, &lpProps);
    // GetProps reports a missing property as this warning with a PT_ERROR value. Only
    // MAPI_E_NOT_FOUND becomes an empty list; any other error is passed up with the warning.
    if (hr == MAPI_W_ERRORS_RETURNED) {
        BOOL fAbsent = lpProps != nullptr && cValues == 1 && PROP_TYPE(lpProps->ulPropTag) == PT_ERROR &&
                       lpProps->Value.err == MAPI_E_NOT_FOUND;
        if (!fAbsent) {
            MAPIFreeBuffer(lpProps);
            return hr;
        }
        LPVOID lpvEmpty = nullptr;
        // A zero-byte block chained to lpProps gives lpbin a non-null target that is freed
        // together with the value.
        SCODE sc = MAPIAllocateMore(0, lpProps, &lpvEmpty);
        if (FAILED(sc)) {
            MAPIFreeBuffer(lpProps);
            return sc;
        }
        // Rewrites the error value in place into a PT_MV_BINARY with no entries, so callers see
        // the same shape as a real read.
        lpProps->ulPropTag = lpWatcher->ulSectionsTag;
        lpProps->Value.MVbin.cValues = 0;
        lpProps->Value.MVbin.lpbin = static_cast<SBinary*>(lpvEmpty);
        *lppSections = lpProps;
        return S_OK;
    }
    if (FAILED(hr)) {
        MAPIFreeBuffer(lpProps);
        return hr;
    }
    // Anything but exactly one PT_MV_BINARY value is refused, because HrDispatchConfigSection
    // indexes it as one.
    if (lpProps == nullptr || cValues != 1 || PROP_TYPE(lpProps->ulPropTag) != PT_MV_BINARY) {
        MAPIFreeBuffer(lpProps);
        return E_FAIL;
    }
    *lppSections = lpProps;
    return S_OK;
}

}  // namespace

HRESULT HrGetLongProp(LPMAPIPROP lpObject, ULONG ulPropTag, LONG* lplValue)
{
    *lplValue = 0;
    SizedSPropTagArray<1> sptaTag = {1, {ulPropTag}};
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    HRESULT hr = lpObject->GetProps(sptaTag.get(), 0, &cValues, &lpProps);
    // A missing property becomes MAPI_E_NOT_FOUND; every other warning, failure or mistyped value
    // becomes E_FAIL.
    if (hr == MAPI_W_ERRORS_RETURNED) {
        hr = lpProps != nullptr && cValues >= 1 && PROP_TYPE(lpProps->ulPropTag) == PT_ERROR &&
                     lpProps->Value.err == MAPI_E_NOT_FOUND
                 ? MAPI_E_NOT_FOUND
                 : E_FAIL;
    } else if (FAILED(hr)) {
        hr = E_FAIL;
    } else if (lpProps == nullptr || cValues != 1 || PROP_TYPE(lpProps->ulPropTag) != PT_LONG) {
        hr = E_FAIL;
    } else {
        *lplValue = lpProps->Value.l;
        hr = S_OK;
    }
    // Freed on every path, the warning path included, where lpProps holds the error value.
    MAPIFreeBuffer(lpProps);
    return hr;
}

HRESULT HrGetNamedPropTag(LPMAPIPROP lpObject, LONG lid, ULONG* lpulTag)
{
    *lpulTag = 0;
    MAPINAMEID nameid = {const_cast<LPGUID>(&guidAgentConfiguration), MNID_ID, {lid}};
    LPMAPINAMEID lpNameId = &nameid;
    LPSPropTagArray lpTags = nullptr;
    // Flags 0 asks only for an existing mapping, so an unknown name comes back as a PT_ERROR tag,
    // which is reported as MAPI_E_NOT_FOUND.
    HRESULT hr = lpObject->GetIDsFromNames(1, &lpNameId, 0, &lpTags);
    if (SUCCEEDED(hr)) {
        if (lpTags == nullptr || lpTags->cValues < 1 || PROP_TYPE(lpTags->aulPropTag[0]) == PT_ERROR) {
            hr = MAPI_E_NOT_FOUND;
        } else {
            *lpulTag = lpTags->aulPropTag[0];
            hr = S_OK;
        }
    }
    MAPIFreeBuffer(lpTags);
    return hr;
}

HRESULT HrOpenSessionIdentity(LPMAPISESSION lpSession, LPMAPIPROP* lppIdentity)
{
    *lppIdentity = nullptr;
    ULONG cbEntryId = 0;
    LPENTRYID lpEntryId = nullptr;
    HRESULT hr = lpSession->QueryIdentity(&cbEntryId, &lpEntryId);
    if (SUCCEEDED(hr)) {
        ULONG ulObjType = 0;
        LPUNKNOWN lpUnknown = nullptr;
        hr = lpSession->OpenEntry(cbEntryId, lpEntryId, &IID_IMAPIProp, MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS,
                                  &ulObjType, &lpUnknown);
        if (SUCCEEDED(hr))
            *lppIdentity = static_cast<LPMAPIPROP>(lpUnknown);
        else
            UlRelease(lpUnknown);
    }
    // The identity's entry ID is freed whether or not OpenEntry worked.
    MAPIFreeBuffer(lpEntryId);
    return hr;
}

HRESULT HrDispatchConfigSection(LPSPropValue lpSnapshot, ConfigSection* lpSection)
{
    LPBYTE lpbFound = nullptr;
    ULONG cbFound = 0;
    if (lpSnapshot != nullptr && PROP_TYPE(lpSnapshot->ulPropTag) == PT_MV_BINARY) {
        // The loop does not stop at the first match, so when two values carry the same name the
        // later one is used.
        for (ULONG iValue = 0; iValue < lpSnapshot->Value.MVbin.cValues; ++iValue) {
            const SBinary& bin = lpSnapshot->Value.MVbin.lpbin[iValue];
            if (FSectionNameMatches(bin, lpSection->lpwszName)) {
                lpbFound = bin.lpb;
                cbFound = bin.cb;
            }
        }
    }

    // Unchanged means the same size and the same bytes. When either pointer is null, equal sizes
    // are enough, which covers a section absent both times (0 and 0). fForce skips this test so
    // that a new registration always gets its first call.
    if (!lpSection->fForce && cbFound == lpSection->cbLastSeen &&
        (lpSection->lpbLastSeen == nullptr || lpbFound == nullptr ||
         std::memcmp(lpSection->lpbLastSeen, lpbFound, cbFound) == 0)) {
        // Repoints even when nothing changed, because the old snapshot is freed after a successful
        // refresh.
        lpSection->lpbLastSeen = lpbFound;
        return S_OK;
    }

    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    if (lpbFound != nullptr) {
        // A decode failure returns before the callback and leaves the record as it was, so the
        // next refresh tries again.
        HRESULT hr = HrDecodeSectionBlobA(cbFound, lpbFound, nullptr, &cValues, &lpProps);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = lpSection->lpfnCallback(lpSection->ulContext, lpSection->lpwszName, cValues, lpProps);
    // On failure the values are freed here and the record keeps its old state, so the same data is
    // offered at the next refresh.
    if (FAILED(hr)) {
        MAPIFreeBuffer(lpProps);
        return hr;
    }
    lpSection->fForce = FALSE;
    lpSection->lpbLastSeen = lpbFound;
    lpSection->cbLastSeen = cbFound;
    return hr;
}

HRESULT HrPopSectionRecord(ConfigSection** lppSectionList)
{
    // Always S_OK, and an empty list is left as it is. Freeing the record also frees its chained
    // names.
    ConfigSection* lpSection = *lppSectionList;
    if (lpSection != nullptr) {
        *lppSectionList = lpSection->lpNext;
        MAPIFreeBuffer(lpSection);
    }
    return S_OK;
}

HRESULT HrRefreshConfigWatcher(ConfigWatcher* lpWatcher)
{
    if (lpWatcher == nullptr) return E_INVALIDARG;
    // Everything below, the counter read included, runs under csLock, so it cannot interleave with
    // a registration or a close.
    EnterCriticalSection(&lpWatcher->csLock);
    LONG lCounter = 0;
    HRESULT hr = HrGetLongProp(lpWatcher->lpIdentity, lpWatcher->ulCounterTag, &lCounter);
    LPSPropValue lpSections = nullptr;
    // The sections are read only when the counter moved. ulLastCounter starts at 0, so a counter
    // of 0 at open means no read and no snapshot.
    if (SUCCEEDED(hr) && static_cast<ULONG>(lCounter) != lpWatcher->ulLastCounter)
        hr = HrReadSections(lpWatcher, &lpSections);
    // The test is S_OK rather than SUCCEEDED: a MAPI_W_ERRORS_RETURNED read is returned without
    // any dispatch.
    if (hr == S_OK && lpSections != nullptr) {
        // What each record pointed at before, so a failed refresh can put every one back.
        std::vector<std::pair<LPBYTE, ULONG>> rgLastSeen;
        ConfigSection* lpSection = lpWatcher->lpSectionList;
        for (; lpSection != nullptr; lpSection = lpSection->lpNext) {
            rgLastSeen.emplace_back(lpSection->lpbLastSeen, lpSection->cbLastSeen);
            // Records dispatched before a failure already point into lpSections, which is freed
            // below.
            hr = HrDispatchConfigSection(lpSections, lpSection);
            if (FAILED(hr)) break;
        }
        // The old snapshot is freed only now, after every record points into the new one.
        if (SUCCEEDED(hr)) {
            MAPIFreeBuffer(lpWatcher->lpSnapshot);
            lpWatcher->lpSnapshot = lpSections;
            lpWatcher->ulLastCounter = static_cast<ULONG>(lCounter);
            // Normalizes any non-negative callback result to S_OK.
            hr = S_OK;
        } else {
            MAPIFreeBuffer(lpSections);
            // rgLastSeen holds the records in list order up to and including the one that failed,
            // so only those are put back.
            ConfigSection* lpRestore = lpWatcher->lpSectionList;
            for (const auto& [lpbLastSeen, cbLastSeen] : rgLastSeen) {
                lpRestore->lpbLastSeen = lpbLastSeen;
                lpRestore->cbLastSeen = cbLastSeen;
                lpRestore = lpRestore->lpNext;
            }
        }
    }
    LeaveCriticalSection(&lpWatcher->csLock);
    return hr;
}

HRESULT HrWatchConfigSection(ConfigWatcher* lpWatcher, LPCSTR lpszSection, ConfigSectionCallback lpfnCallback,
                             ULONG_PTR ulContext)
{
    if (lpWatcher == nullptr || lpszSection == nullptr || lpfnCallback == nullptr) return E_INVALIDARG;
    ULONG cchName = static_cast<ULONG>(lstrlenA(lpszSection));
    LPVOID lpvSection = nullptr;
    HRESULT hr = MAPIAllocateBuffer(sizeof(ConfigSection), &lpvSection);
    if (FAILED(hr)) return hr;
    auto* lpSection = static_cast<ConfigSection*>(lpvSection);
    std::memset(lpSection, 0, sizeof(ConfigSection));

    LPVOID lpvName = nullptr;
    // Both names are chained to the record, so one MAPIFreeBuffer, here or in HrPopSectionRecord,
    // frees all three.
    hr = MAPIAllocateMore(cchName + 1, lpSection, &lpvName);
    if (SUCCEEDED(hr)) {
        lpSection->lpszName = static_cast<LPSTR>(lpvName);
        std::memcpy(lpSection->lpszName, lpszSection, cchName + 1);
        // 2 * (cchName + 1) bytes hold cchName + 1 WCHARs for the widened name.
        hr = MAPIAllocateMore(2 * (cchName + 1), lpSection, &lpvName);
    }
    if (SUCCEEDED(hr)) {
        lpSection->lpwszName = static_cast<LPWSTR>(lpvName);
        SetLastError(0);
        // %hs widens the ANSI name. An error, or a count other than cchName, fails the
        // registration; for "Mail" the count must be 4.
        int cchWide = wsprintfW(lpSection->lpwszName, u"%hs", lpSection->lpszName);
        if (GetLastError() != 0 || cchWide < 0 || static_cast<ULONG>(cchWide) != cchName) hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        lpSection->lpfnCallback = lpfnCallback;
        lpSection->ulContext = ulContext;
        EnterCriticalSection(&lpWatcher->csLock);
        lpSection->fForce = TRUE;
        // Dispatches against the current snapshot under the lock, so a concurrent refresh cannot
        // free it mid-call. With no snapshot or no match, the forced call still gets 0 and null.
        hr = HrDispatchConfigSection(lpWatcher->lpSnapshot, lpSection);
        if (SUCCEEDED(hr)) {
            // Linked in at the head of the list, and only after the first callback succeeded.
            lpSection->lpNext = lpWatcher->lpSectionList;
            lpWatcher->lpSectionList = lpSection;
        }
        LeaveCriticalSection(&lpWatcher->csLock);
    }
    if (FAILED(hr)) MAPIFreeBuffer(lpSection);
    return hr;
}

DWORD ConfigPollThreadProc(LPVOID lpParameter)
{
    auto* lpWatcher = static_cast<ConfigWatcher*>(lpParameter);
    for (;;) {
        // Any result other than WAIT_TIMEOUT (the stop event or a failed wait) ends the thread.
        if (WaitForSingleObject(lpWatcher->hPollStopEvent, lpWatcher->ulPollInterval) != WAIT_TIMEOUT) break;
        EnterCriticalSection(&lpWatcher->csLock);
        // Checked after each wake-up, so a stop request ends the thread even when the stop event
        // was never signalled.
        BOOL fStop = lpWatcher->fStopRequested;
        LeaveCriticalSection(&lpWatcher->csLock);
        // A failed refresh ends polling, and the thread does not restart.
        if (fStop || FAILED(HrRefreshConfigWatcher(lpWatcher))) break;
    }
    return 0;
}

HRESULT HrOpenConfigWatcher(LPMAPISESSION lpSession, ULONG ulPollInterval, ConfigWatcher** lppWatcher)
{
    if (lppWatcher == nullptr) return E_INVALIDARG;
    *lppWatcher = nullptr;
    if (lpSession == nullptr) return E_INVALIDARG;
    LPVOID lpvWatcher = nullptr;
    HRESULT hr = MAPIAllocateBuffer(sizeof(ConfigWatcher), &lpvWatcher);
    if (FAILED(hr)) return hr;
    auto* lpWatcher = static_cast<ConfigWatcher*>(lpvWatcher);
    // The zero fill lets FreeWatcher run on a watcher that is only partly set up.
    std::memset(lpWatcher, 0, sizeof(ConfigWatcher));
    lpWatcher->lpSession = lpSession;
    lpWatcher->ulPollInterval = ulPollInterval;

    hr = HrOpenSessionIdentity(lpSession, &lpWatcher->lpIdentity);
    if (SUCCEEDED(hr)) hr = HrGetNamedPropTag(lpWatcher->lpIdentity, lidChangeCounter, &lpWatcher->ulCounterTag);
    if (SUCCEEDED(hr)) hr = HrGetNamedPropTag(lpWatcher->lpIdentity, lidConfigSections, &lpWatcher->ulSectionsTag);
    if (FAILED(hr)) {
        // FALSE because the critical section is not initialized yet.
        FreeWatcher(lpWatcher, FALSE);
        return hr;
    }
    lpWatcher->ulCounterTag = UlTypedTag(lpWatcher->ulCounterTag, PT_LONG);
    lpWatcher->ulSectionsTag = UlTypedTag(lpWatcher->ulSectionsTag, PT_MV_BINARY);

    // Initialized before the first refresh, which enters it.
    InitializeCriticalSection(&lpWatcher->csLock);
    // A failure of this first refresh, an absent counter included, fails the open.
    hr = HrRefreshConfigWatcher(lpWatcher);
    if (SUCCEEDED(hr) && ulPollInterval != 0) {
        // Not inherited: a process the agent starts has no business with the watcher.
        lpWatcher->hPollStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // If the event cannot be made, hPollThread stays null from the zero fill and the open
        // fails below.
        if (lpWatcher->hPollStopEvent != nullptr)
            lpWatcher->hPollThread =
                CreateThread(nullptr, 0, ConfigPollThreadProc, lpWatcher, 0, &lpWatcher->dwPollThreadId);
        if (lpWatcher->hPollThread == nullptr) hr = E_FAIL;
    }
    if (FAILED(hr)) {
        FreeWatcher(lpWatcher, TRUE);
        return hr;
    }
    *lppWatcher = lpWatcher;
    return hr;
}

HRESULT HrCloseConfigWatcher(ConfigWatcher* lpWatcher)
{
    if (lpWatcher == nullptr) return S_OK;
    HRESULT hr = S_OK;
    // Set under the same lock the poll thread reads it with, so a thread that misses the event
    // still stops at its next wake-up.
    if (lpWatcher->hPollThread != nullptr) {
        EnterCriticalSection(&lpWatcher->csLock);
        lpWatcher->fStopRequested = TRUE;
        LeaveCriticalSection(&lpWatcher->csLock);
    }
    if (lpWatcher->hPollStopEvent != nullptr && !SetEvent(lpWatcher->hPollStopEvent)) hr = E_FAIL;
    if (lpWatcher->hPollThread != nullptr) {
        // Waits for the thread to end before anything it uses is freed.
        if (WaitForSingleObject(lpWatcher->hPollThread, INFINITE) != WAIT_OBJECT_0) hr = E_FAIL;
        CloseWatcherHandle(&lpWatcher->hPollThread);
    }
    CloseWatcherHandle(&lpWatcher->hPollStopEvent);
    while (lpWatcher->lpSectionList != nullptr) HrPopSectionRecord(&lpWatcher->lpSectionList);
    FreeWatcher(lpWatcher, TRUE);
    return hr;
}
