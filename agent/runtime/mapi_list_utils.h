// Lists that the cleanup engine hands to MAPI calls: a one-recipient address list,
// growing entry-ID lists, and a string cut into tokens at separator characters.
#pragma once

#include "simhost/mapi.h"

// HrMakeOneEntryAdrList: a list of one entry holding a duplicate of the cValues values
// (free with FreePadrlist). E_FAIL when the values cannot be duplicated, E_OUTOFMEMORY
// when the list cannot be allocated; *lppAdrList is null on failure.
HRESULT HrMakeOneEntryAdrList(ULONG cValues, LPSPropValue lpProps, LPADRLIST* lppAdrList);

// HrNewEntryIdList: a new list holding a copy of the entry ID. E_OUTOFMEMORY and a null
// *lppEntryList on failure. The list is made of separate buffers: free it with
// HrFreeEntryIdList, never with MAPIFreeBuffer alone.
HRESULT HrNewEntryIdList(ULONG cbEntryId, const BYTE* lpbEntryId, LPENTRYLIST* lppEntryList);

// HrAddToEntryIdList: appends a copy of the entry ID to a list made by HrNewEntryIdList.
// E_OUTOFMEMORY on failure, with the list unchanged. The entry array is grown by doubling
// and may hold room beyond cValues entries.
HRESULT HrAddToEntryIdList(ULONG cbEntryId, const BYTE* lpbEntryId, LPENTRYLIST lpEntryList);

// HrFreeEntryIdList: frees the list with every entry and sets *lppEntryList to null.
// A null pointer or a null list is accepted. Always S_OK.
HRESULT HrFreeEntryIdList(LPENTRYLIST* lppEntryList);

// HrSplitOnSeparators: the tokens of lpszString, a token being a longest run of bytes none
// of which is in lpszSeparators (null or empty: the whole string is one token). The
// array is one MAPI buffer: *lpcTokens pointers, a null pointer, and the split copy of
// the string. An empty string gives 0 and a null array. E_OUTOFMEMORY on failure, with
// 0 and null written.
HRESULT HrSplitOnSeparators(LPCSTR lpszString, LPCSTR lpszSeparators, ULONG* lpcTokens, LPSTR** lpppszTokens);
