/*
 * compare_values dispatches on the property type the two values share. Numbers, errors, booleans
 * and times go through order(), strings through an ASCII-only case fold, and GUIDs and binaries
 * through memcmp. Every answer is normalised to -1, 0 or 1. A type mismatch, or a type outside the
 * switch, yields nullopt, so callers must handle "not comparable" separately from "equal".
 */
#include "mapi/prop_compare.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace simhost::mapi {
namespace {

template <typename T>
int order(const T& first, const T& second)
{
    // Uses only <, so it works for any type with that operator. A NaN double compares as 0 against
    // everything, since both tests are false.
    return first < second ? -1 : (second < first ? 1 : 0);
}

template <typename Char>
Char fold(Char c)
{
    // Only a–z are folded, so 'b' becomes 'B'; bytes above 0x7F and non-ASCII wide characters keep
    // their value.
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
int compare_text(const Char* first, const Char* second)
{
    for (;; ++first, ++second) {
        // The character is made unsigned before widening, so a byte such as 0xE9 sorts above every
        // ASCII letter instead of becoming negative.
        auto a = static_cast<uint32_t>(fold(static_cast<std::make_unsigned_t<Char>>(*first)));
        auto b = static_cast<uint32_t>(fold(static_cast<std::make_unsigned_t<Char>>(*second)));
        if (a != b) return a < b ? -1 : 1;
        // Reaching here means a equals b, so a zero means both strings ended together. A prefix
        // ends first: "ab" against "ABC" meets 0 against 'C' and gives -1.
        if (a == 0) return 0;
    }
}

int compare_bytes(const SBinary& first, const SBinary& second)
{
    std::size_t common = std::min(first.cb, second.cb);
    // memcmp is skipped when either side is empty, so a null lpb with cb 0 is never read.
    if (int result = common == 0 ? 0 : std::memcmp(first.lpb, second.lpb, common); result != 0)
        return result < 0 ? -1 : 1;
    // When one binary is a prefix of the other, the shorter sorts first: {1,2} against {1,2,3}
    // gives -1.
    return order(first.cb, second.cb);
}

// The two FILETIME halves are joined into one 64-bit count, so times order as plain numbers.
uint64_t ticks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

}  // namespace

bool comparable_type(ULONG propType)
{
    switch (propType) {
    case PT_I2: case PT_LONG: case PT_R4: case PT_DOUBLE: case PT_CURRENCY: case PT_APPTIME:
    case PT_ERROR: case PT_BOOLEAN: case PT_I8: case PT_STRING8: case PT_UNICODE: case PT_SYSTIME:
    case PT_CLSID: case PT_BINARY:
        return true;
    default:
        return false;
    }
}

std::optional<int> compare_values(const SPropValue& first, const SPropValue& second)
{
    ULONG type = PROP_TYPE(first.ulPropTag);
    if (type != PROP_TYPE(second.ulPropTag)) return std::nullopt;
    const PV& a = first.Value;
    const PV& b = second.Value;
    switch (type) {
    case PT_I2: return order(a.i, b.i);
    case PT_LONG: return order(a.l, b.l);
    case PT_R4: return order(a.flt, b.flt);
    case PT_DOUBLE: return order(a.dbl, b.dbl);
    case PT_APPTIME: return order(a.at, b.at);
    case PT_CURRENCY: return order(a.cur.int64, b.cur.int64);
    case PT_ERROR: return order(a.err, b.err);
    // Any non-zero boolean is TRUE.
    case PT_BOOLEAN: return order(a.b != 0, b.b != 0);
    case PT_I8: return order(a.li, b.li);
    case PT_SYSTIME: return order(ticks(a.ft), ticks(b.ft));
    case PT_STRING8: return compare_text(a.lpszA, b.lpszA);
    case PT_UNICODE: return compare_text(a.lpszW, b.lpszW);
    case PT_CLSID: {
        // Raw GUID bytes are compared in memory order, not by the GUID's numeric fields.
        int result = std::memcmp(a.lpguid, b.lpguid, sizeof(GUID));
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    case PT_BINARY: return compare_bytes(a.bin, b.bin);
    default: return std::nullopt;
    }
}

}  // namespace simhost::mapi
