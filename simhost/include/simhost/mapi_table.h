// MAPI tables: a view of rows with chosen columns, an optional property restriction,
// a sort order and a cursor. simhost keeps its tables in memory, filled by whoever
// hands one out (profile lists, store lists, folder contents).
#pragma once

#include <span>
#include <vector>

#include "simhost/mapi_codes.h"
#include "simhost/mapi_props.h"
#include "simhost/mapi_unknown.h"

inline constexpr IID IID_IMAPITable = {0x00020301, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using BOOKMARK = ULONG_PTR;
inline constexpr BOOKMARK BOOKMARK_BEGINNING = 0;
inline constexpr BOOKMARK BOOKMARK_CURRENT = 1;
inline constexpr BOOKMARK BOOKMARK_END = 2;

inline constexpr ULONG TBL_ASYNC = 0x00000001;
inline constexpr ULONG TBL_BATCH = 0x00000002;
inline constexpr ULONG TBL_NOADVANCE = 0x00000001;

class IMAPITable : public IUnknown {
public:
    // SetColumns: S_OK; the rows read from now on hold these columns in this order. A
    // column a row lacks comes back as PT_ERROR with MAPI_E_NOT_FOUND; a column of type
    // PT_UNSPECIFIED takes the row's own type. Null: MAPI_E_INVALID_PARAMETER.
    virtual HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
    // Restrict: S_OK; only rows that satisfy the restriction stay in view, and the cursor
    // goes to the beginning. Null removes the restriction. Only RES_PROPERTY with
    // RELOP_LT..RELOP_NE on single-valued types is offered; anything else is
    // MAPI_E_TOO_COMPLEX (another restriction type also reported on standard error) and
    // leaves the view as it was. A row without the property
    // never satisfies the restriction.
    virtual HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) = 0;
    // SortTable: S_OK; rows sorted by the keys in order, stable, rows that lack a key
    // after those that have it; the cursor goes to the beginning. Strings compare without
    // regard to ASCII letter case. Categories (reported on standard error) or
    // multi-valued keys: MAPI_E_TOO_COMPLEX.
    virtual HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
    // QueryRows: S_OK and up to lRowCount rows from the cursor (none at the end), the
    // row set and each row's values separate MAPI buffers (free with FreeProws); the
    // cursor moves past them unless TBL_NOADVANCE. A negative count (reading backwards)
    // is not offered: MAPI_E_NO_SUPPORT, reported on standard error. Out of memory: MAPI_E_NOT_ENOUGH_MEMORY and null.
    virtual HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) = 0;
    // GetRowCount: S_OK and the number of rows in view.
    virtual HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
    // SeekRow: S_OK; the cursor moves lRowCount rows from the origin, stopping at either
    // end, and *lplRowsSought (when given) says how far it moved. A bookmark other than
    // the three fixed ones: MAPI_E_INVALID_BOOKMARK.
    virtual HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) = 0;

protected:
    ~IMAPITable() = default;
};
using LPMAPITABLE = IMAPITable*;

namespace simhost::mapi {

// A table over copies of the given rows, with `columns` as its column set until
// SetColumns, and one reference for the caller. Throws std::invalid_argument for a value
// whose type cannot be copied.
IMAPITable* new_memory_table(std::span<const std::vector<SPropValue>> rows, std::span<const ULONG> columns);

}  // namespace simhost::mapi
