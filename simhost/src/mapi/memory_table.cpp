// A table over rows held in memory. Each row is one deep copy of its values; the view
// (restriction and sort) is a list of row indexes over them.
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "common/unsupported_call.h"
#include "mapi/object_base.h"
#include "mapi/prop_compare.h"
#include "mapi/prop_copy.h"
#include "simhost/mapi_util.h"

namespace simhost::mapi {
namespace {

// Values copied into memory the table owns.
class StoredValues {
public:
    // measure_props finds the size and copy_props lays the copied array at the block's start,
    // followed by what its values point to. An empty row still gets a one-byte block. A type that
    // cannot be measured throws invalid_argument from here, so from new_memory_table or Restrict.
    explicit StoredValues(std::span<const SPropValue> values)
    {
        std::size_t size = 0;
        if (measure_props(values, &size) != S_OK)
            throw std::invalid_argument("simhost: a table value has a type that cannot be copied");
        block_ = std::make_unique<std::byte[]>(size == 0 ? 1 : size);
        copy_props(values, block_.get());
        values_ = {reinterpret_cast<const SPropValue*>(block_.get()), values.size()};
    }

    // The value with the tag's identifier and, unless the tag's type is PT_UNSPECIFIED,
    // its type.
    const SPropValue* find(ULONG propTag) const
    {
        // The first value in the row's order with the tag's id wins.
        for (const SPropValue& value : values_) {
            if (PROP_ID(value.ulPropTag) != PROP_ID(propTag)) continue;
            if (PROP_TYPE(propTag) == PT_UNSPECIFIED || PROP_TYPE(propTag) == PROP_TYPE(value.ulPropTag))
                return &value;
        }
        return nullptr;
    }

private:
    std::unique_ptr<std::byte[]> block_;
    std::span<const SPropValue> values_;
};

// The restriction keeps its own copy of the compared value, so the caller's SPropValue may go once
// Restrict returns.
struct PropertyRestriction {
    ULONG relop;
    ULONG propTag;
    StoredValues value;
};

// `order` is a comparison sign. Restrict only keeps relops up to RELOP_NE, so the default case
// meets RELOP_NE alone.
bool satisfies(ULONG relop, int order)
{
    switch (relop) {
    case RELOP_LT: return order < 0;
    case RELOP_LE: return order <= 0;
    case RELOP_GT: return order > 0;
    case RELOP_GE: return order >= 0;
    case RELOP_EQ: return order == 0;
    default: return order != 0;  // RELOP_NE
    }
}

class MemoryTable final : public ObjectBase<IMAPITable> {
public:
    // Each row is copied, and the first view holds every row in the given order, since there is no
    // restriction or sort yet.
    MemoryTable(std::span<const std::vector<SPropValue>> rows, std::span<const ULONG> columns)
        : columns_(columns.begin(), columns.end())
    {
        rows_.reserve(rows.size());
        for (const auto& row : rows) rows_.emplace_back(row);
        rebuild_view();
    }

    // See mapi_table.h for the contract of each call.
    HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override
    {
        if (lpPropTagArray == nullptr) return MAPI_E_INVALID_PARAMETER;
        // The tags are taken as given and used from the next QueryRows on; the cursor and view are
        // left as they are.
        columns_.assign(lpPropTagArray->aulPropTag, lpPropTagArray->aulPropTag + lpPropTagArray->cValues);
        return S_OK;
    }

    HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) override
    {
        // A null restriction shows every row again.
        if (lpRestriction == nullptr) {
            restriction_.reset();
        } else {
            if (lpRestriction->rt != RES_PROPERTY) {
                report_unsupported("IMAPITable::Restrict", "a restriction other than RES_PROPERTY");
                return MAPI_E_TOO_COMPLEX;
            }
            const SPropertyRestriction& property = lpRestriction->res.resProperty;
            if (property.lpProp == nullptr) return MAPI_E_INVALID_PARAMETER;
            // The relop must be one of the six, the tag's type comparable, and the value's type
            // the same as the tag's; anything else gives MAPI_E_TOO_COMPLEX.
            if (property.relop > RELOP_NE || !comparable_type(PROP_TYPE(property.ulPropTag)) ||
                PROP_TYPE(property.lpProp->ulPropTag) != PROP_TYPE(property.ulPropTag))
                return MAPI_E_TOO_COMPLEX;
            // Kept under the restriction's own tag, so the row's value and this one meet by tag.
            SPropValue compared = *property.lpProp;
            compared.ulPropTag = property.ulPropTag;
            restriction_.emplace(PropertyRestriction{property.relop, property.ulPropTag, StoredValues({&compared, 1})});
        }
        // Rebuilding the view puts the cursor back at the first row, here and after SortTable.
        rebuild_view();
        return S_OK;
    }

    HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override
    {
        if (lpSortCriteria == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (lpSortCriteria->cCategories != 0) {
            report_unsupported("IMAPITable::SortTable", "categories");
            return MAPI_E_TOO_COMPLEX;
        }
        // No sort keys make sort_ empty, so the stable sort leaves the view in row order.
        std::span<const SSortOrder> keys(lpSortCriteria->aSort, lpSortCriteria->cSorts);
        for (const SSortOrder& key : keys) {
            if (!comparable_type(PROP_TYPE(key.ulPropTag))) return MAPI_E_TOO_COMPLEX;
            if (key.ulOrder != TABLE_SORT_ASCEND && key.ulOrder != TABLE_SORT_DESCEND) return MAPI_E_TOO_COMPLEX;
        }
        sort_.assign(keys.begin(), keys.end());
        rebuild_view();
        return S_OK;
    }

    HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override
    {
        if (lppRows == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppRows = nullptr;
        if (lRowCount < 0) {
            report_unsupported("IMAPITable::QueryRows", "reading backwards");
            return MAPI_E_NO_SUPPORT;
        }
        // Capped at the rows left after the cursor; e.g. 10 rows, cursor 8 and a count of 5 give 2
        // rows, and a count of 0 an empty set.
        auto count = static_cast<ULONG>(std::min<std::size_t>(static_cast<std::size_t>(lRowCount),
                                                               view_.size() - cursor_));
        LPVOID block = nullptr;
        // One buffer for the row set; each row's values get a buffer of their own from
        // ScDupPropset, which FreeProws frees with it.
        if (SCODE sc = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(count)), &block); FAILED(sc)) return sc;
        auto* rows = static_cast<LPSRowSet>(block);
        rows->cRows = 0;
        for (ULONG index = 0; index < count; ++index) {
            std::vector<SPropValue> cells = cells_of(rows_[view_[cursor_ + index]]);
            LPSPropValue props = nullptr;
            if (SCODE sc = ScDupPropset(static_cast<int>(cells.size()), cells.data(), MAPIAllocateBuffer, &props);
                FAILED(sc)) {
                // cRows counts only the rows already filled, so FreeProws frees just those before
                // the failure is returned.
                FreeProws(rows);
                return sc;
            }
            rows->aRow[index] = SRow{0, static_cast<ULONG>(cells.size()), props};
            rows->cRows = index + 1;
        }
        // With TBL_NOADVANCE the same rows come back on the next call.
        if ((ulFlags & TBL_NOADVANCE) == 0) cursor_ += count;
        *lppRows = rows;
        return S_OK;
    }

    HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override
    {
        if (lpulCount == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpulCount = static_cast<ULONG>(view_.size());
        return S_OK;
    }

    HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override
    {
        int64_t origin = 0;
        if (bkOrigin == BOOKMARK_CURRENT)
            origin = static_cast<int64_t>(cursor_);
        else if (bkOrigin == BOOKMARK_END)
            origin = static_cast<int64_t>(view_.size());
        else if (bkOrigin != BOOKMARK_BEGINNING)
            return MAPI_E_INVALID_BOOKMARK;
        // The target is held to the view; e.g. 5 rows, cursor 3 and SeekRow(BOOKMARK_CURRENT, 4)
        // stop at 5 and report 2 rows sought, while (BOOKMARK_BEGINNING, -2) stops at 0 and
        // reports 0.
        int64_t target = std::clamp<int64_t>(origin + lRowCount, 0, static_cast<int64_t>(view_.size()));
        cursor_ = static_cast<std::size_t>(target);
        if (lplRowsSought != nullptr) *lplRowsSought = static_cast<LONG>(target - origin);
        return S_OK;
    }

private:
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IMAPITable};
        return ids;
    }

    std::vector<SPropValue> cells_of(const StoredValues& row) const
    {
        std::vector<SPropValue> cells;
        cells.reserve(columns_.size());
        for (ULONG column : columns_) {
            // A PT_UNSPECIFIED column takes the value of any type; a missing one becomes a
            // PT_ERROR cell with MAPI_E_NOT_FOUND under the column's id.
            if (const SPropValue* value = row.find(column)) {
                cells.push_back(*value);
            } else {
                SPropValue missing{};
                missing.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(column));
                missing.Value.err = MAPI_E_NOT_FOUND;
                cells.push_back(missing);
            }
        }
        return cells;
    }

    bool in_view(const StoredValues& row) const
    {
        if (!restriction_) return true;
        const SPropValue* value = row.find(restriction_->propTag);
        // A row without the property is left out for every relop, RELOP_NE included.
        if (value == nullptr) return false;
        // The restriction's value was stored under its own tag, so this find meets it. Values that
        // cannot be compared leave the row out.
        std::optional<int> order = compare_values(*value, *restriction_->value.find(restriction_->propTag));
        return order && satisfies(restriction_->relop, *order);
    }

    // True when row `first` goes before row `second`.
    bool before(std::size_t first, std::size_t second) const
    {
        for (const SSortOrder& key : sort_) {
            const SPropValue* a = rows_[first].find(key.ulPropTag);
            const SPropValue* b = rows_[second].find(key.ulPropTag);
            // A row lacking the key's value goes after one that has it in either direction; when
            // both lack it, the next key decides.
            if (a == nullptr || b == nullptr) {
                if (a != b) return b == nullptr;
                continue;
            }
            // Values that cannot be compared count as equal and pass to the next key.
            int order = compare_values(*a, *b).value_or(0);
            if (order != 0) return key.ulOrder == TABLE_SORT_DESCEND ? order > 0 : order < 0;
        }
        return false;
    }

    void rebuild_view()
    {
        view_.clear();
        for (std::size_t index = 0; index < rows_.size(); ++index)
            if (in_view(rows_[index])) view_.push_back(index);
        // Stable, so rows equal on every key keep the order they were given in.
        std::stable_sort(view_.begin(), view_.end(), [this](std::size_t a, std::size_t b) { return before(a, b); });
        cursor_ = 0;
    }

    // view_ holds indexes into rows_, and cursor_ is a position in view_ from 0 to view_.size().
    std::vector<StoredValues> rows_;
    std::vector<ULONG> columns_;
    std::optional<PropertyRestriction> restriction_;
    std::vector<SSortOrder> sort_;
    std::vector<std::size_t> view_;
    std::size_t cursor_ = 0;
};

}  // namespace

IMAPITable* new_memory_table(std::span<const std::vector<SPropValue>> rows, std::span<const ULONG> columns)
{
    return make_object<MemoryTable>(rows, columns);
}

}  // namespace simhost::mapi
