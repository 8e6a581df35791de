// MAPI utility calls over property values, rows and objects: duplicating a value
// array, freeing row sets and address lists, releasing an object, reading a whole table.
#pragma once

#include "simhost/mapi_memory.h"
#include "simhost/mapi_props.h"
#include "simhost/mapi_table.h"

// ScDupPropset: S_OK and a copy of the cValues values in one buffer from
// lpAllocateBuffer, pointers inside it; MAPI_E_INVALID_PARAMETER (nothing allocated)
// for a negative count, a type that cannot be copied or a null pointer where data is
// needed; the allocator's error when it fails. *lppPropArray is written only on success.
SCODE ScDupPropset(int cValues, LPSPropValue lpPropArray, LPALLOCATEBUFFER lpAllocateBuffer,
                   LPSPropValue* lppPropArray);

// FreeProws: frees each row's values and then the row set; null is accepted.
void FreeProws(LPSRowSet lpRows);
// FreePadrlist: frees each entry's values and then the list; null is accepted.
void FreePadrlist(LPADRLIST lpAdrList);
// UlRelease: Release on the object and the count it returns; 0 for null.
ULONG UlRelease(LPVOID lpUnknown);

// HrQueryAllRows: sets the columns (when given), the restriction (when given) and the
// sort order (when given), then reads every row from the beginning into one row set.
// crowsMax 0 means no limit; more rows than crowsMax give MAPI_E_TABLE_TOO_BIG. The
// first failing table call's error is returned, and *lppRows is then null.
HRESULT HrQueryAllRows(LPMAPITABLE lpTable, LPSPropTagArray lpPropTags, LPSRestriction lpRestriction,
                       LPSSortOrderSet lpSortOrderSet, LONG crowsMax, LPSRowSet* lppRows);
