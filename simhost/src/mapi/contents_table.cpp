// The contents table of a folder, read from the store as QueryRows asks: each batch is one
// indexed query that goes on from the last row read, so the rows a client reads cost what
// they cost whatever else the folder holds and however far it has read.
#include <algorithm>
#include <limits>
#include <optional>

#include "common/unsupported_call.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "mapi/machine_call.h"
#include "mapi/object_base.h"
#include "mapi/prop_object.h"
#include "mapi/recorded_calls.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"
#include "machine/thread_database.h"
#include "simhost/mapi_util.h"

namespace simhost::mapi {
namespace {

constexpr ULONG kDefaultColumns[] = {PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_SIZE,
                                     PR_MESSAGE_FLAGS};

bool matches(ULONG asked, ULONG tag)
{
    return PROP_ID(asked) == PROP_ID(tag) && (PROP_TYPE(asked) == PT_UNSPECIFIED || PROP_TYPE(asked) == PROP_TYPE(tag));
}

// A column that the listing of a folder's messages gives, with no statement of its own.
bool from_listing(ULONG column)
{
    static constexpr ULONG listed[] = {PR_ENTRYID,      PR_PARENT_ENTRYID, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_SIZE,
                                       PR_MESSAGE_FLAGS, PR_SEARCH_KEY,     PR_OBJECT_TYPE};
    return std::ranges::any_of(listed, [&](ULONG tag) { return matches(column, tag); });
}

SPropValue missing(ULONG asked)
{
    SPropValue value{PROP_TAG(PT_ERROR, PROP_ID(asked)), 0, {}};
    value.Value.err = MAPI_E_NOT_FOUND;
    return value;
}

class ContentsTable final : public ObjectBase<IMAPITable> {
public:
    ContentsTable(int64_t storeId, int64_t folderId)
        : storeId_(storeId), folderId_(folderId), columns_(std::begin(kDefaultColumns), std::end(kDefaultColumns))
    {
    }

    // See simhost/mapi_table.h and simhost/mapi_store.h for the contracts.
    HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override
    {
        record_call("IMAPITable::SetColumns", ulFlags);
        if (lpPropTagArray == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IMAPITable::SetColumns")) return *failure;
        columns_.assign(lpPropTagArray->aulPropTag, lpPropTagArray->aulPropTag + lpPropTagArray->cValues);
        return S_OK;
    }

    HRESULT Restrict(LPSRestriction, ULONG) override { return not_built("IMAPITable::Restrict of a contents table"); }

    HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override
    {
        record_call("IMAPITable::SortTable", ulFlags);
        if (lpSortCriteria == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IMAPITable::SortTable")) return *failure;
        if (lpSortCriteria->cCategories != 0) {
            report_unsupported("IMAPITable::SortTable", "categories in a contents table");
            return MAPI_E_TOO_COMPLEX;
        }
        if (lpSortCriteria->cSorts == 0) {
            order_ = machine::MessageOrder::arrival;
        } else if (lpSortCriteria->cSorts == 1 && matches(lpSortCriteria->aSort[0].ulPropTag, PR_MESSAGE_DELIVERY_TIME) &&
                   lpSortCriteria->aSort[0].ulOrder == TABLE_SORT_ASCEND) {
            order_ = machine::MessageOrder::delivery_time;
        } else {
            report_unsupported("IMAPITable::SortTable",
                               "a contents table sort other than by PR_MESSAGE_DELIVERY_TIME ascending");
            return MAPI_E_TOO_COMPLEX;
        }
        cursor_ = 0;
        last_read_.reset();
        return S_OK;
    }

    HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override
    {
        record_call("IMAPITable::QueryRows", ulFlags, std::to_string(lRowCount));
        if (lppRows == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppRows = nullptr;
        if (lRowCount < 0) return not_built("IMAPITable::QueryRows reading backwards");
        if (auto failure = injected_failure("IMAPITable::QueryRows")) return *failure;
        return machine_call("IMAPITable::QueryRows", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            auto read = [&]() -> HRESULT { return read_rows(database, lRowCount, ulFlags, lppRows); };
            // The batch is one statement unless a column is read message by message: then
            // all of them are read in one read of the database.
            return std::ranges::all_of(columns_, from_listing) ? read() : database.reading(read);
        });
    }

    HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override
    {
        record_call("IMAPITable::GetRowCount", ulFlags);
        if (lpulCount == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IMAPITable::GetRowCount")) return *failure;
        return machine_call("IMAPITable::GetRowCount", [&]() -> HRESULT {
            *lpulCount = static_cast<ULONG>(machine::count_messages(machine::thread_database(), folderId_));
            return S_OK;
        });
    }

    HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override
    {
        record_call("IMAPITable::SeekRow", static_cast<ULONG>(bkOrigin), std::to_string(lRowCount));
        if (auto failure = injected_failure("IMAPITable::SeekRow")) return *failure;
        if (bkOrigin != BOOKMARK_BEGINNING && bkOrigin != BOOKMARK_CURRENT && bkOrigin != BOOKMARK_END)
            return MAPI_E_INVALID_BOOKMARK;
        // No move at all keeps the place after the last row read, as a read on would.
        if (bkOrigin == BOOKMARK_CURRENT && lRowCount == 0) {
            if (lplRowsSought != nullptr) *lplRowsSought = 0;
            return S_OK;
        }
        return machine_call("IMAPITable::SeekRow", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            auto seek = [&]() -> HRESULT { return seek_from(database, bkOrigin, lRowCount, lplRowsSought); };
            // A seek from the row after the last one read, or back from the end, may read
            // twice: in one read.
            bool readsTwice = (bkOrigin == BOOKMARK_CURRENT && last_read_) || (bkOrigin == BOOKMARK_END && lRowCount <= 0);
            return readsTwice ? database.reading(seek) : seek();
        });
    }

protected:
    ~ContentsTable() override { record_call("IMAPITable::Release"); }

private:
    // One batch of rows from the place of the cursor, moving it on unless TBL_NOADVANCE.
    HRESULT read_rows(machine::Database& database, LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows)
    {
        bool searchKeys = std::ranges::any_of(columns_, [](ULONG column) { return matches(column, PR_SEARCH_KEY); });
        auto headers = last_read_ ? machine::folder_messages_after(database, folderId_, order_, *last_read_, lRowCount,
                                                                   searchKeys)
                                  : machine::folder_messages(database, folderId_, order_, cursor_, lRowCount, searchKeys);
        LPVOID block = nullptr;
        if (SCODE sc = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(static_cast<ULONG>(headers.size()))), &block);
            FAILED(sc))
            return sc;
        auto* rows = static_cast<LPSRowSet>(block);
        rows->cRows = 0;
        // One arena and one cell array for the whole batch: each row is copied out into
        // a buffer of its own at once.
        PropertyArena arena;
        std::vector<SPropValue> cells;
        cells.reserve(columns_.size());
        for (const auto& header : headers) {
            cells.clear();
            cells_of(database, header, arena, cells);
            LPSPropValue props = nullptr;
            if (SCODE sc = ScDupPropset(static_cast<int>(cells.size()), cells.data(), MAPIAllocateBuffer, &props);
                FAILED(sc)) {
                FreeProws(rows);
                return sc;
            }
            rows->aRow[rows->cRows++] = SRow{0, static_cast<ULONG>(cells.size()), props};
        }
        if ((ulFlags & TBL_NOADVANCE) == 0 && !headers.empty()) {
            cursor_ += static_cast<int64_t>(headers.size());
            last_read_ = headers.back();
        }
        *lppRows = rows;
        return S_OK;
    }

    // The seek itself, once SeekRow has checked its arguments.
    HRESULT seek_from(machine::Database& database, BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought)
    {
        if (bkOrigin == BOOKMARK_END && lRowCount <= 0)
            return seek_back_from_end(database, -int64_t{lRowCount}, lplRowsSought);
        // After a read the current row is the one after the last row read, wherever
        // the rows before it went meanwhile: the rows read are not counted again.
        if (bkOrigin == BOOKMARK_CURRENT && last_read_)
            cursor_ = machine::count_messages_through(database, folderId_, order_, *last_read_);
        // The rows are counted only as far as the seek could reach, so seeking to the
        // beginning of a large folder reads nothing.
        int64_t reach = bkOrigin == BOOKMARK_END ? std::numeric_limits<int64_t>::max()
                                                 : std::max<int64_t>(cursor_, 0) + std::max<LONG>(lRowCount, 0);
        // A seek that can reach no row (to the beginning, the way every read starts)
        // needs no count at all.
        int64_t count = reach == 0 ? 0 : machine::count_messages(database, folderId_, reach);
        int64_t origin = bkOrigin == BOOKMARK_BEGINNING ? 0 : bkOrigin == BOOKMARK_CURRENT ? cursor_ : count;
        origin = std::min(origin, count);
        int64_t target = std::clamp<int64_t>(origin + lRowCount, 0, count);
        cursor_ = target;
        last_read_.reset();
        if (lplRowsSought != nullptr) *lplRowsSought = static_cast<LONG>(target - origin);
        return S_OK;
    }

    // Back from the end the place is found backwards through the index, and the row before
    // it is the one the cursor follows: neither the seek nor the read after it counts the
    // rows before, however many the folder holds.
    HRESULT seek_back_from_end(machine::Database& database, int64_t back, LONG* lplRowsSought)
    {
        last_read_ = machine::folder_message_from_end(database, folderId_, order_, back);
        cursor_ = 0;
        // A folder of no more than `back` rows is gone through to its beginning.
        int64_t sought = last_read_ ? back : machine::count_messages(database, folderId_, back);
        if (lplRowsSought != nullptr) *lplRowsSought = static_cast<LONG>(-sought);
        return S_OK;
    }

    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IMAPITable};
        return ids;
    }

    void cells_of(machine::Database& database, const machine::MessageHeader& header, PropertyArena& arena,
                  std::vector<SPropValue>& cells) const
    {
        for (ULONG column : columns_) {
            if (matches(column, PR_ENTRYID)) {
                cells.push_back(binary_value(
                    PR_ENTRYID, encode_object_entry_id({MAPI_MESSAGE, storeId_, header.number}, EntryIdForm::short_term),
                    arena));
            } else if (matches(column, PR_PARENT_ENTRYID)) {
                cells.push_back(binary_value(PR_PARENT_ENTRYID,
                                             encode_object_entry_id({MAPI_FOLDER, storeId_, folderId_}), arena));
            } else if (matches(column, PR_MESSAGE_DELIVERY_TIME)) {
                cells.push_back(header.delivery_time ? time_value(PR_MESSAGE_DELIVERY_TIME, *header.delivery_time)
                                                     : missing(column));
            } else if (matches(column, PR_MESSAGE_SIZE)) {
                cells.push_back(header.size ? long_value(PR_MESSAGE_SIZE, static_cast<ULONG>(*header.size)) : missing(column));
            } else if (matches(column, PR_MESSAGE_FLAGS)) {
                cells.push_back(long_value(PR_MESSAGE_FLAGS, header.flags));
            } else if (matches(column, PR_SEARCH_KEY) && header.search_key) {
                const auto& key = *header.search_key;
                cells.push_back(binary_value(PR_SEARCH_KEY, {reinterpret_cast<const BYTE*>(key.data()), key.size()}, arena));
            } else if (matches(column, PR_OBJECT_TYPE)) {
                cells.push_back(long_value(PR_OBJECT_TYPE, MAPI_MESSAGE));
            } else {
                cells.push_back(stored_cell(database, header.id, column, arena));
            }
        }
    }

    static SPropValue stored_cell(machine::Database& database, int64_t messageId, ULONG column, PropertyArena& arena)
    {
        auto stored = machine::message_property(database, messageId, static_cast<uint16_t>(PROP_ID(column)));
        if (!stored || !matches(column, stored->tag)) return missing(column);
        return from_column(stored->tag, stored->value, arena);
    }

    const int64_t storeId_;
    const int64_t folderId_;
    std::vector<ULONG> columns_;
    machine::MessageOrder order_ = machine::MessageOrder::arrival;
    // The place of the next row, as a count of the rows before it; while last_read_ is set
    // the place is after that row instead, and this count is only what was read.
    int64_t cursor_ = 0;
    // The row the cursor follows when reading or a seek back from the end brought it there:
    // the next batch continues from it through the index instead of counting the cursor's
    // rows again. Any other seek or a sort forgets it.
    std::optional<machine::MessageHeader> last_read_;
};

}  // namespace

IMAPITable* new_contents_table(int64_t storeId, int64_t folderId)
{
    return make_object<ContentsTable>(storeId, folderId);
}

}  // namespace simhost::mapi
