// HrQueryAllRows: reads a table whole, batch after batch, into one row set.
#include <vector>

#include "simhost/mapi_util.h"

namespace {

// The number of rows asked for in each QueryRows call.
constexpr LONG kBatchRows = 256;

// Rows taken over from the batches; their values are freed unless handed on.
class CollectedRows {
public:
    // Frees the values of every row still held here, so returning early on a failed query or a
    // too-big table does not leak them.
    ~CollectedRows()
    {
        for (SRow& row : rows) MAPIFreeBuffer(row.lpProps);
    }
    std::vector<SRow> rows;
};

}  // namespace

HRESULT HrQueryAllRows(LPMAPITABLE lpTable, LPSPropTagArray lpPropTags, LPSRestriction lpRestriction,
                       LPSSortOrderSet lpSortOrderSet, LONG crowsMax, LPSRowSet* lppRows)
{
    if (lppRows == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    if (lpTable == nullptr || crowsMax < 0) return MAPI_E_INVALID_PARAMETER;

    if (lpPropTags != nullptr)
        if (HRESULT hr = lpTable->SetColumns(lpPropTags, 0); FAILED(hr)) return hr;
    if (lpRestriction != nullptr)
        if (HRESULT hr = lpTable->Restrict(lpRestriction, 0); FAILED(hr)) return hr;
    if (lpSortOrderSet != nullptr)
        if (HRESULT hr = lpTable->SortTable(lpSortOrderSet, 0); FAILED(hr)) return hr;
    // Rewinds after the columns, restriction and sort are changed, so the read covers the whole
    // table from its first row.
    if (HRESULT hr = lpTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr); FAILED(hr)) return hr;

    CollectedRows collected;
    for (;;) {
        LPSRowSet batch = nullptr;
        if (HRESULT hr = lpTable->QueryRows(kBatchRows, 0, &batch); FAILED(hr)) return hr;
        ULONG count = batch->cRows;
        for (ULONG row = 0; row < count; ++row) {
            // The row's values move into `collected`. Nulling lpProps in the batch means FreeProws
            // then frees only the batch's own row set.
            collected.rows.push_back(batch->aRow[row]);
            batch->aRow[row].lpProps = nullptr;
        }
        FreeProws(batch);
        // An empty batch ends the read. It is checked only after that batch has been freed.
        if (count == 0) break;
        // A crowsMax of 0 means no limit. The check runs after each batch, so with crowsMax 300
        // the first batch (256 rows) passes and the second (512 rows) fails. A table of exactly
        // crowsMax rows passes.
        if (crowsMax != 0 && collected.rows.size() > static_cast<std::size_t>(crowsMax)) return MAPI_E_TABLE_TOO_BIG;
    }

    LPVOID block = nullptr;
    auto total = static_cast<ULONG>(collected.rows.size());
    // CbNewSRowSet(total) sizes the header plus total row slots. Each moved row is nulled in
    // `collected` so the destructor leaves values that now belong to the result.
    if (SCODE sc = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(total)), &block); FAILED(sc)) return sc;
    auto* rows = static_cast<LPSRowSet>(block);
    rows->cRows = total;
    for (ULONG row = 0; row < total; ++row) {
        rows->aRow[row] = collected.rows[row];
        collected.rows[row].lpProps = nullptr;
    }
    *lppRows = rows;
    return S_OK;
}
