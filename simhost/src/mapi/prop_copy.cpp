// One walk over the values serves both measuring and copying, so the two always agree
// on the layout.
#include "mapi/prop_copy.h"

#include <cstring>
#include <string>

#include "simhost/mapi_codes.h"

namespace simhost::mapi {
namespace {

// Data chunks start on 8-byte boundaries so doubles, pointers and arrays of them stay
// aligned inside the block.
constexpr std::size_t align8(std::size_t size) { return (size + 7) & ~std::size_t{7}; }

// Only sums the aligned chunk sizes. writes being false lets the templates skip every store and
// pointer assignment on the measuring pass.
class Measure {
public:
    static constexpr bool writes = false;
    std::byte* take(std::size_t size)
    {
        total += align8(size);
        return nullptr;
    }
    std::size_t total = 0;
};

// Hands out consecutive chunks of the block. Both arenas round each size with align8 in the same
// sequence, so placement ends exactly where Measure's total did.
class Place {
public:
    static constexpr bool writes = true;
    explicit Place(std::byte* start) : next(start) {}
    std::byte* take(std::size_t size)
    {
        std::byte* chunk = next;
        next += align8(size);
        return chunk;
    }
    std::byte* next;
};

template <typename Arena>
std::byte* copy_bytes(const void* source, std::size_t size, Arena& arena)
{
    // take runs even for size 0, which reserves nothing (align8(0) is 0), so both passes still
    // advance identically.
    std::byte* chunk = arena.take(size);
    if constexpr (Arena::writes) {
        if (size != 0) std::memcpy(chunk, source, size);
    }
    return chunk;
}

template <typename T, typename Arena>
SCODE copy_array(ULONG count, const T* source, T*& target, Arena& arena)
{
    // A null source is accepted only when there is nothing to copy.
    if (count != 0 && source == nullptr) return MAPI_E_INVALID_PARAMETER;
    // Three LONGs take 12 bytes and reserve 16; three doubles take and reserve 24.
    std::byte* chunk = copy_bytes(source, std::size_t{count} * sizeof(T), arena);
    if constexpr (Arena::writes) target = reinterpret_cast<T*>(chunk);
    return S_OK;
}

template <typename Char, typename Arena>
SCODE copy_string(const Char* source, Char*& target, Arena& arena)
{
    if (source == nullptr) return MAPI_E_INVALID_PARAMETER;
    // The terminator is counted: "abc" needs 4 bytes as char, reserving 8, and 8 bytes as WCHAR.
    std::size_t size = (std::char_traits<Char>::length(source) + 1) * sizeof(Char);
    std::byte* chunk = copy_bytes(source, size, arena);
    if constexpr (Arena::writes) target = reinterpret_cast<Char*>(chunk);
    return S_OK;
}

template <typename Arena>
SCODE copy_binary(const SBinary& source, SBinary& target, Arena& arena)
{
    // An empty binary may have a null lpb; the copy then points at a zero-length chunk.
    if (source.cb != 0 && source.lpb == nullptr) return MAPI_E_INVALID_PARAMETER;
    std::byte* chunk = copy_bytes(source.lpb, source.cb, arena);
    if constexpr (Arena::writes) target.lpb = reinterpret_cast<LPBYTE>(chunk);
    return S_OK;
}

// Copies the array of strings and then each string.
template <typename Char, typename Arena>
SCODE copy_string_array(ULONG count, Char* const* source, Char**& target, Arena& arena)
{
    if (SCODE sc = copy_array(count, source, target, arena); sc != S_OK) return sc;
    for (ULONG index = 0; index < count; ++index) {
        Char* ignored = nullptr;
        // While measuring, target was never assigned, so element binds to a local instead of
        // indexing through an unset pointer.
        Char*& element = Arena::writes ? target[index] : ignored;
        if (SCODE sc = copy_string<Char>(source[index], element, arena); sc != S_OK) return sc;
    }
    return S_OK;
}

// `target` is null while measuring; when copying it already holds the value's bits.
template <typename Arena>
SCODE copy_value(const SPropValue& source, SPropValue* target, Arena& arena)
{
    const PV& from = source.Value;
    PV scratch{};
    // While measuring there is no target, so to binds to scratch to give the reference something
    // valid.
    PV& to = target != nullptr ? target->Value : scratch;
    switch (PROP_TYPE(source.ulPropTag)) {
    case PT_NULL:
    case PT_I2:
    case PT_LONG:
    case PT_R4:
    case PT_DOUBLE:
    case PT_CURRENCY:
    case PT_APPTIME:
    case PT_ERROR:
    case PT_BOOLEAN:
    case PT_OBJECT:
    case PT_I8:
    case PT_SYSTIME:
        // Fixed-size values sit wholly inside the SPropValue that copy_all already copied, so they
        // need no chunk of their own.
        return S_OK;
    case PT_STRING8:
        return copy_string<char>(from.lpszA, to.lpszA, arena);
    case PT_UNICODE:
        return copy_string<WCHAR>(from.lpszW, to.lpszW, arena);
    case PT_CLSID:
        // A single CLSID is copied as an array of one GUID.
        return copy_array<GUID>(1, from.lpguid, to.lpguid, arena);
    case PT_BINARY:
        return copy_binary(from.bin, to.bin, arena);
    case PT_MV_I2:
        return copy_array(from.MVi.cValues, from.MVi.lpi, to.MVi.lpi, arena);
    case PT_MV_LONG:
        return copy_array(from.MVl.cValues, from.MVl.lpl, to.MVl.lpl, arena);
    case PT_MV_R4:
        return copy_array(from.MVflt.cValues, from.MVflt.lpflt, to.MVflt.lpflt, arena);
    case PT_MV_DOUBLE:
        return copy_array(from.MVdbl.cValues, from.MVdbl.lpdbl, to.MVdbl.lpdbl, arena);
    case PT_MV_CURRENCY:
        return copy_array(from.MVcur.cValues, from.MVcur.lpcur, to.MVcur.lpcur, arena);
    case PT_MV_APPTIME:
        return copy_array(from.MVat.cValues, from.MVat.lpat, to.MVat.lpat, arena);
    case PT_MV_SYSTIME:
        return copy_array(from.MVft.cValues, from.MVft.lpft, to.MVft.lpft, arena);
    case PT_MV_I8:
        return copy_array(from.MVli.cValues, from.MVli.lpli, to.MVli.lpli, arena);
    case PT_MV_CLSID:
        return copy_array(from.MVguid.cValues, from.MVguid.lpguid, to.MVguid.lpguid, arena);
    case PT_MV_STRING8:
        return copy_string_array<char>(from.MVszA.cValues, from.MVszA.lppszA, to.MVszA.lppszA, arena);
    case PT_MV_UNICODE:
        return copy_string_array<WCHAR>(from.MVszW.cValues, from.MVszW.lppszW, to.MVszW.lppszW, arena);
    case PT_MV_BINARY: {
        ULONG count = from.MVbin.cValues;
        // The SBinary headers are copied first, carrying each cb. Then each element's bytes are
        // placed and its lpb repointed into the block.
        if (SCODE sc = copy_array(count, from.MVbin.lpbin, to.MVbin.lpbin, arena); sc != S_OK) return sc;
        for (ULONG index = 0; index < count; ++index) {
            SBinary ignored{};
            SBinary& element = Arena::writes ? to.MVbin.lpbin[index] : ignored;
            if (SCODE sc = copy_binary(from.MVbin.lpbin[index], element, arena); sc != S_OK) return sc;
        }
        return S_OK;
    }
    default:
        // An unknown type fails both passes the same way, so measure_props reports it before any
        // block exists.
        return MAPI_E_INVALID_PARAMETER;
    }
}

template <typename Arena>
SCODE copy_all(std::span<const SPropValue> values, SPropValue* array, Arena& arena)
{
    for (std::size_t index = 0; index < values.size(); ++index) {
        SPropValue* target = nullptr;
        if constexpr (Arena::writes) {
            // Copying the whole struct first carries over the tag, counts and fixed-size values;
            // copy_value then only repoints the pointers.
            array[index] = values[index];
            target = &array[index];
        }
        if (SCODE sc = copy_value(values[index], target, arena); sc != S_OK) return sc;
    }
    return S_OK;
}

}  // namespace

SCODE measure_props(std::span<const SPropValue> values, std::size_t* size)
{
    Measure measure;
    // The SPropValue array is reserved first, so it heads the block, exactly as copy_props takes
    // it.
    measure.take(values.size() * sizeof(SPropValue));
    if (SCODE sc = copy_all(values, nullptr, measure); sc != S_OK) return sc;
    *size = measure.total;
    return S_OK;
}

void copy_props(std::span<const SPropValue> values, void* block)
{
    Place place(static_cast<std::byte*>(block));
    // The block must be at least the size measure_props reported for these same values. The array
    // starts at the block itself, so freeing the block frees every copied value with it.
    auto* array = reinterpret_cast<SPropValue*>(place.take(values.size() * sizeof(SPropValue)));
    copy_all(values, array, place);
}

}  // namespace simhost::mapi
