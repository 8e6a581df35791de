/*
 * Builds the MAPI lists the cleanup engine passes on: a one-entry address list of duplicated
 * values, an entry-ID list whose entries each own a copied byte buffer, and a token array that
 * shares one buffer with its split string copy. Entry-ID lists must start from HrNewEntryIdList,
 * because HrAddToEntryIdList works out the array's room from the count alone, and must end with
 * HrFreeEntryIdList.
 */
#include "mapi_list_utils.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// A copy of the entry ID's bytes in a buffer of its own.
HRESULT HrCopyEntryId(ULONG cbEntryId, const BYTE* lpbEntryId, LPBYTE* lppbCopy)
{
    LPVOID lpv = nullptr;
    if (FAILED(MAPIAllocateBuffer(cbEntryId, &lpv))) return E_OUTOFMEMORY;
    // The copy is skipped for a zero length, so a null lpbEntryId is not read then; the zero-byte
    // allocation is still made.
    if (cbEntryId != 0) std::memcpy(lpv, lpbEntryId, cbEntryId);
    *lppbCopy = static_cast<LPBYTE>(lpv);
    return S_OK;
}

bool FIsSeparator(char ch, LPCSTR lpszSeparators)
{
    // The terminating NUL is excluded because strchr would otherwise match the set's own
    // terminator.
    return lpszSeparators != nullptr && ch != '\0' && std::strchr(lpszSeparators, ch) != nullptr;
}

}  // namespace

HRESULT HrMakeOneEntryAdrList(ULONG cValues, LPSPropValue lpProps, LPADRLIST* lppAdrList)
{
    if (lppAdrList == nullptr) return E_INVALIDARG;
    *lppAdrList = nullptr;
    // ScDupPropset takes an int count, so a larger count would turn negative.
    if (cValues > INT_MAX) return E_FAIL;

    LPSPropValue lpPropsCopy = nullptr;
    if (FAILED(ScDupPropset(static_cast<int>(cValues), lpProps, MAPIAllocateBuffer, &lpPropsCopy))) return E_FAIL;

    LPVOID lpv = nullptr;
    if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(1)), &lpv))) {
        MAPIFreeBuffer(lpPropsCopy);
        return E_OUTOFMEMORY;
    }
    std::memset(lpv, 0, CbNewADRLIST(1));
    auto* lpAdrList = static_cast<LPADRLIST>(lpv);
    lpAdrList->cEntries = 1;
    lpAdrList->aEntries[0].ulReserved1 = 0;
    lpAdrList->aEntries[0].cValues = cValues;
    lpAdrList->aEntries[0].rgPropVals = lpPropsCopy;
    *lppAdrList = lpAdrList;
    return S_OK;
}

HRESULT HrNewEntryIdList(ULONG cbEntryId, const BYTE* lpbEntryId, LPENTRYLIST* lppEntryList)
{
    if (lppEntryList == nullptr) return E_INVALIDARG;
    *lppEntryList = nullptr;

    LPBYTE lpbCopy = nullptr;
    if (FAILED(HrCopyEntryId(cbEntryId, lpbEntryId, &lpbCopy))) return E_OUTOFMEMORY;
    LPVOID lpvArray = nullptr;
    if (FAILED(MAPIAllocateBuffer(sizeof(SBinary), &lpvArray))) {
        MAPIFreeBuffer(lpbCopy);
        return E_OUTOFMEMORY;
    }
    auto* lpEntries = static_cast<SBinary*>(lpvArray);
    lpEntries[0].cb = cbEntryId;
    lpEntries[0].lpb = lpbCopy;
    LPVOID lpvList = nullptr;
    // Each failure frees what was allocated before it, so nothing leaks and *lppEntryList stays
    // null.
    if (FAILED(MAPIAllocateBuffer(sizeof(ENTRYLIST), &lpvList))) {
        MAPIFreeBuffer(lpbCopy);
        MAPIFreeBuffer(lpvArray);
        return E_OUTOFMEMORY;
    }
    auto* lpEntryList = static_cast<LPENTRYLIST>(lpvList);
    lpEntryList->cValues = 1;
    lpEntryList->lpbin = lpEntries;
    *lppEntryList = lpEntryList;
    return S_OK;
}

HRESULT HrAddToEntryIdList(ULONG cbEntryId, const BYTE* lpbEntryId, LPENTRYLIST lpEntryList)
{
    if (lpEntryList == nullptr) return E_INVALIDARG;
    ULONG cValues = lpEntryList->cValues;
    // The entry array grows by doubling, so that a folder of n old items costs n appends
    // and not n^2/2 entry copies. Its room is known from the count alone: a list made by
    // HrNewEntryIdList and grown here holds a power of two entries whenever it is full.
    BOOL fFull = (cValues & (cValues - 1)) == 0;
    // Example: at 4 entries the list is full, so a new array of 8 is made, 4 are copied and index
    // 4 is written. At 5 entries, 5 & 4 is nonzero, so index 5 goes into the room already there.
    // An empty list gets an array of 1.
    uint64_t cbArray = (cValues == 0 ? 1 : static_cast<uint64_t>(cValues) * 2) * sizeof(SBinary);
    // MAPIAllocateBuffer takes a ULONG, so a size beyond 32 bits is refused before the entry is
    // copied, leaving the list unchanged.
    if (fFull && cbArray > UINT32_MAX) return E_OUTOFMEMORY;

    LPBYTE lpbCopy = nullptr;
    if (FAILED(HrCopyEntryId(cbEntryId, lpbEntryId, &lpbCopy))) return E_OUTOFMEMORY;
    if (fFull) {
        LPVOID lpvArray = nullptr;
        if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(cbArray), &lpvArray))) {
            MAPIFreeBuffer(lpbCopy);
            return E_OUTOFMEMORY;
        }
        std::memset(lpvArray, 0, static_cast<size_t>(cbArray));
        auto* lpEntries = static_cast<SBinary*>(lpvArray);
        if (cValues != 0) std::memcpy(lpEntries, lpEntryList->lpbin, cValues * sizeof(SBinary));
        // The entries' byte buffers now belong to the new array; only the old array itself is
        // freed.
        MAPIFreeBuffer(lpEntryList->lpbin);
        lpEntryList->lpbin = lpEntries;
    }
    lpEntryList->lpbin[cValues].cb = cbEntryId;
    lpEntryList->lpbin[cValues].lpb = lpbCopy;
    lpEntryList->cValues = cValues + 1;
    return S_OK;
}

HRESULT HrFreeEntryIdList(LPENTRYLIST* lppEntryList)
{
    if (lppEntryList == nullptr || *lppEntryList == nullptr) return S_OK;
    LPENTRYLIST lpEntryList = *lppEntryList;
    if (lpEntryList->lpbin != nullptr) {
        for (ULONG iEntry = 0; iEntry < lpEntryList->cValues; ++iEntry) {
            MAPIFreeBuffer(lpEntryList->lpbin[iEntry].lpb);
            lpEntryList->lpbin[iEntry].lpb = nullptr;
        }
        MAPIFreeBuffer(lpEntryList->lpbin);
        lpEntryList->lpbin = nullptr;
    }
    lpEntryList->cValues = 0;
    MAPIFreeBuffer(lpEntryList);
    *lppEntryList = nullptr;
    return S_OK;
}

HRESULT HrSplitOnSeparators(LPCSTR lpszString, LPCSTR lpszSeparators, ULONG* lpcTokens, LPSTR** lpppszTokens)
{
    if (lpcTokens == nullptr || lpppszTokens == nullptr) return E_INVALIDARG;
    *lpcTokens = 0;
    *lpppszTokens = nullptr;
    if (lpszString == nullptr || *lpszString == '\0') return S_OK;

    // Counting first lets one buffer hold the pointers, a closing null pointer and the string
    // copy. A token starts at a non-separator that is first or follows a separator.
    uint64_t cTokens = 0;
    size_t cchString = 0;
    for (; lpszString[cchString] != '\0'; ++cchString) {
        bool fStartsToken = !FIsSeparator(lpszString[cchString], lpszSeparators) &&
                            (cchString == 0 || FIsSeparator(lpszString[cchString - 1], lpszSeparators));
        if (fStartsToken) ++cTokens;
    }
    uint64_t cbPointers = (cTokens + 1) * sizeof(LPSTR);
    uint64_t cbBuffer = cbPointers + cchString + 1;
    if (cbBuffer > UINT32_MAX) return E_OUTOFMEMORY;

    LPVOID lpv = nullptr;
    if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(cbBuffer), &lpv))) return E_OUTOFMEMORY;
    auto* rgpszTokens = static_cast<LPSTR*>(lpv);
    // The copy sits right after the pointer array, so freeing the array frees it too.
    LPSTR lpszCopy = static_cast<LPSTR>(lpv) + cbPointers;
    std::memcpy(lpszCopy, lpszString, cchString + 1);

    ULONG iToken = 0;
    for (size_t ich = 0; ich < cchString; ++ich) {
        // Separators become NUL in order, so a token starts where the previous byte is already
        // NUL. For example, "a,,b" with "," becomes "a\0\0b" with tokens at 0 and 3.
        if (FIsSeparator(lpszCopy[ich], lpszSeparators)) {
            lpszCopy[ich] = '\0';
        } else if (ich == 0 || lpszCopy[ich - 1] == '\0') {
            rgpszTokens[iToken++] = lpszCopy + ich;
        }
    }
    // A string of separators only gives 0 tokens but a non-null array holding just this null
    // pointer.
    rgpszTokens[iToken] = nullptr;
    *lpcTokens = iToken;
    *lpppszTokens = rgpszTokens;
    return S_OK;
}
