// Duplicating value arrays and freeing the lists that hold them.
#include <cstdint>
#include <span>

#include "mapi/prop_copy.h"
#include "simhost/mapi_util.h"

// Measures first, allocates exactly that many bytes in a single call and then copies, so the whole
// copy is one block headed by the array.
SCODE ScDupPropset(int cValues, LPSPropValue lpPropArray, LPALLOCATEBUFFER lpAllocateBuffer,
                   LPSPropValue* lppPropArray)
{
    if (cValues < 0 || (cValues > 0 && lpPropArray == nullptr) || lpAllocateBuffer == nullptr ||
        lppPropArray == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    std::span<const SPropValue> values(lpPropArray, static_cast<std::size_t>(cValues));
    std::size_t size = 0;
    if (SCODE sc = simhost::mapi::measure_props(values, &size); sc != S_OK) return sc;
    // The allocator takes a ULONG size, so a measure above 32 bits is reported as out of memory
    // instead of being truncated.
    if (size > UINT32_MAX) return MAPI_E_NOT_ENOUGH_MEMORY;
    LPVOID block = nullptr;
    // Nothing is written to the output unless the allocation succeeds.
    if (SCODE sc = lpAllocateBuffer(static_cast<ULONG>(size), &block); FAILED(sc)) return sc;
    simhost::mapi::copy_props(values, block);
    *lppPropArray = static_cast<LPSPropValue>(block);
    return S_OK;
}

void FreeProws(LPSRowSet lpRows)
{
    if (lpRows == nullptr) return;
    // Each row's values are a separate buffer and are freed before the row set that lists them.
    for (ULONG row = 0; row < lpRows->cRows; ++row) MAPIFreeBuffer(lpRows->aRow[row].lpProps);
    MAPIFreeBuffer(lpRows);
}

void FreePadrlist(LPADRLIST lpAdrList)
{
    if (lpAdrList == nullptr) return;
    for (ULONG entry = 0; entry < lpAdrList->cEntries; ++entry) MAPIFreeBuffer(lpAdrList->aEntries[entry].rgPropVals);
    MAPIFreeBuffer(lpAdrList);
}

ULONG UlRelease(LPVOID lpUnknown)
{
    // A null pointer gives 0 without making any call.
    if (lpUnknown == nullptr) return 0;
    return static_cast<LPUNKNOWN>(lpUnknown)->Release();
}
