/*
 * Converts MAPI property values to the single column values the machine database keeps, and back
 * into memory that a PropertyArena owns. to_column picks the column kind from the tag's type,
 * turns 8-bit text into UTF-8 and packs a multi-valued property's elements with pack_elements.
 * from_column reverses this. It checks that the column holds the kind the tag's type needs and
 * copies every string, binary and array into the arena, so the returned SPropValue is valid only
 * while that arena lives. Types that are not kept, and malformed columns, raise
 * std::invalid_argument.
 */
#include "mapi/stored_value.h"

#include "common/utf16.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace simhost::mapi {
namespace {

using machine::Blob;

// Byte size of one element of a fixed-size type, or 0 for every other type; callers take 0 to mean
// the type has no fixed-size form here and reject it.
std::size_t fixed_size(ULONG baseType)
{
    switch (baseType) {
    case PT_I2: return sizeof(short);
    case PT_LONG: return sizeof(LONG);
    case PT_R4: return sizeof(float);
    case PT_DOUBLE: case PT_APPTIME: return sizeof(double);
    case PT_CURRENCY: return sizeof(CURRENCY);
    case PT_SYSTIME: return sizeof(FILETIME);
    case PT_I8: return sizeof(int64_t);
    case PT_CLSID: return sizeof(GUID);
    default: return 0;
    }
}

// Being [[noreturn]] lets the switch defaults that call it end without returning a value.
[[noreturn]] void unsupported(ULONG tag)
{
    throw std::invalid_argument("simhost: a property of type " + std::to_string(PROP_TYPE(tag)) +
                                " cannot be kept in the machine database");
}

Blob bytes_of(const void* data, std::size_t size)
{
    const auto* first = static_cast<const std::byte*>(data);
    return Blob(first, first + size);
}

std::size_t wide_length(const WCHAR* text)
{
    return std::char_traits<WCHAR>::length(text);
}

int64_t as_int64(const FILETIME& time)
{
    // Joins the halves into one tick count with the high word on top, so high 1 and low 2 give
    // 4294967298; from_column splits it back the same way.
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

// The bytes of element `index` of a multi-valued value.
Blob element_bytes(const SPropValue& value, ULONG baseType, ULONG index)
{
    const PV& pv = value.Value;
    switch (baseType) {
    case PT_STRING8: {
        std::string text = utf8_from_ansi(pv.MVszA.lppszA[index]);
        return bytes_of(text.data(), text.size());
    }
    // Stored without its terminating NUL at two bytes per UTF-16 unit, so "ab" becomes 4 bytes.
    case PT_UNICODE: return bytes_of(pv.MVszW.lppszW[index], 2 * wide_length(pv.MVszW.lppszW[index]));
    case PT_BINARY: return bytes_of(pv.MVbin.lpbin[index].lpb, pv.MVbin.lpbin[index].cb);
    default: {
        std::size_t size = fixed_size(baseType);
        if (size == 0) unsupported(value.ulPropTag);
        // Every multi-valued member is a count and a pointer to its elements.
        const auto* elements = static_cast<const std::byte*>(static_cast<const void*>(pv.MVi.lpi));
        // Element `index` starts size * index bytes in, so for PT_LONG element 2 is bytes 8 to 11.
        return bytes_of(elements + size * index, size);
    }
    }
}

const Blob& blob_of(ULONG tag, const machine::Value& column)
{
    // The reference points into `column`, so it is valid only as long as the caller's column value
    // is.
    if (const auto* blob = std::get_if<Blob>(&column)) return *blob;
    throw std::invalid_argument("simhost: the stored value of property " + std::to_string(tag) + " is not a blob");
}

int64_t integer_of(ULONG tag, const machine::Value& column)
{
    if (const auto* number = std::get_if<int64_t>(&column)) return *number;
    throw std::invalid_argument("simhost: the stored value of property " + std::to_string(tag) + " is not an integer");
}

double real_of(ULONG tag, const machine::Value& column)
{
    if (const auto* number = std::get_if<double>(&column)) return *number;
    // Integer columns are also accepted for real-valued properties and are widened to double.
    if (const auto* number = std::get_if<int64_t>(&column)) return static_cast<double>(*number);
    throw std::invalid_argument("simhost: the stored value of property " + std::to_string(tag) + " is not a number");
}

// Kept text is UTF-8; text written through the ANSI calls always converts back, and
// anything else keeps its bytes.
char* keep_string8(PropertyArena& arena, const std::byte* data, std::size_t size)
{
    std::string_view utf8(reinterpret_cast<const char*>(data), size);
    // When ansi_from_utf8 gives no value, the stored bytes are handed back unchanged instead of
    // failing.
    std::string ansi = ansi_from_utf8(utf8).value_or(std::string(utf8));
    // One extra byte holds the NUL that c_str supplies, and it is copied with the text.
    auto* text = static_cast<char*>(arena.allocate(ansi.size() + 1));
    std::memcpy(text, ansi.c_str(), ansi.size() + 1);
    return text;
}

WCHAR* keep_unicode(PropertyArena& arena, const std::byte* data, std::size_t size)
{
    auto* text = static_cast<WCHAR*>(arena.allocate(size + sizeof(WCHAR)));
    if (size != 0) std::memcpy(text, data, size);
    // The terminator goes size / 2 WCHARs in: 6 stored bytes make 3 characters with the NUL at
    // index 3, inside the size + 2 bytes allocated.
    text[size / sizeof(WCHAR)] = u'\0';
    return text;
}

uint32_t read32(const Blob& blob, std::size_t at)
{
    // Every 4-byte read is bounds-checked, so a truncated column throws instead of reading past
    // its end.
    if (at + 4 > blob.size()) throw std::invalid_argument("simhost: a stored multi-valued property is cut short");
    uint32_t value = 0;
    // Little-endian, the order append32 writes: bytes 01 02 00 00 give 513.
    for (int shift = 0, index = 0; index < 4; ++index, shift += 8)
        value |= static_cast<uint32_t>(std::to_integer<uint8_t>(blob[at + index])) << shift;
    return value;
}

void append32(Blob& blob, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<std::byte>(value >> shift));
}

}  // namespace

void* PropertyArena::keep(std::vector<std::byte> bytes)
{
    // An empty vector may have a null data(), so one byte is added to give a zero-length binary a
    // non-null pointer of its own.
    if (bytes.empty()) bytes.resize(1);
    return kept_.emplace_back(std::move(bytes)).data();
}

void* PropertyArena::allocate(std::size_t size)
{
    constexpr std::size_t kSharedBlock = 4096;
    // Whole 8-byte words, so that the next piece stays on an 8-byte boundary, and a spare
    // word after each piece.
    std::size_t words = (size + 7) / 8 * 8 + 8;
    // A piece over a quarter of a block (over 1024 bytes, reached from size 1017) gets a zeroed
    // block of its own and leaves the shared block and used_ untouched.
    if (words > kSharedBlock / 4) return blocks_.emplace_back(std::make_unique<std::byte[]>(words)).get();
    // A new shared block is started when the current one cannot fit the piece; the rest of the old
    // block stays unused but is still owned by blocks_.
    if (shared_ == nullptr || kSharedBlock - used_ < words) {
        shared_ = blocks_.emplace_back(std::make_unique<std::byte[]>(kSharedBlock)).get();
        used_ = 0;
    }
    // Storage from new[] is aligned for any fundamental type, and every piece length is a multiple
    // of 8, so each piece stays on an 8-byte boundary.
    std::byte* piece = shared_ + used_;
    used_ += words;
    return piece;
}

std::vector<Blob> unpack_elements(const Blob& column)
{
    std::vector<Blob> elements;
    uint32_t count = read32(column, 0);
    std::size_t at = 4;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t size = read32(column, at);
        at += 4;
        // The read32 before this ensures at <= column.size(), so the subtraction cannot wrap; a
        // length that runs past the end throws.
        if (size > column.size() - at) throw std::invalid_argument("simhost: a stored multi-valued property is cut short");
        elements.emplace_back(column.begin() + static_cast<std::ptrdiff_t>(at),
                              column.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return elements;
}

Blob pack_elements(const std::vector<Blob>& elements)
{
    Blob column;
    std::size_t size = 4;
    // Reserves the exact final size: two elements of 3 and 0 bytes give 4 + (4 + 3) + (4 + 0) = 15
    // bytes.
    for (const Blob& element : elements) size += 4 + element.size();
    column.reserve(size);
    append32(column, static_cast<uint32_t>(elements.size()));
    for (const Blob& element : elements) {
        append32(column, static_cast<uint32_t>(element.size()));
        column.insert(column.end(), element.begin(), element.end());
    }
    return column;
}

machine::Value to_column(const SPropValue& value)
{
    const PV& pv = value.Value;
    ULONG type = PROP_TYPE(value.ulPropTag);
    if ((type & MV_FLAG) != 0) {
        std::vector<Blob> elements;
        // The count is read through MVl whatever the element type; element_bytes picks out each
        // element's bytes by its base type.
        for (ULONG index = 0; index < pv.MVl.cValues; ++index)
            elements.push_back(element_bytes(value, type & ~MV_FLAG, index));
        return pack_elements(elements);
    }
    switch (type) {
    case PT_I2: return int64_t{pv.i};
    case PT_LONG: return int64_t{pv.l};
    case PT_BOOLEAN: return int64_t{pv.b};
    case PT_ERROR: return int64_t{pv.err};
    case PT_I8: return int64_t{pv.li};
    case PT_CURRENCY: return int64_t{pv.cur.int64};
    case PT_SYSTIME: return as_int64(pv.ft);
    case PT_R4: return double{pv.flt};
    case PT_DOUBLE: return pv.dbl;
    case PT_APPTIME: return pv.at;
    case PT_STRING8: return utf8_from_ansi(pv.lpszA);
    case PT_UNICODE: return bytes_of(pv.lpszW, 2 * wide_length(pv.lpszW));
    case PT_BINARY: return bytes_of(pv.bin.lpb, pv.bin.cb);
    case PT_CLSID: return bytes_of(pv.lpguid, sizeof(GUID));
    default: unsupported(value.ulPropTag);
    }
}

SPropValue from_column(ULONG tag, const machine::Value& column, PropertyArena& arena)
{
    // Zero-initialised, so any union bytes not set below read as zero.
    SPropValue value{};
    value.ulPropTag = tag;
    PV& pv = value.Value;
    ULONG type = PROP_TYPE(tag);
    if ((type & MV_FLAG) != 0) {
        ULONG baseType = type & ~MV_FLAG;
        // A multi-valued column must be a blob in the packed layout; unpack_elements throws when
        // it is cut short.
        std::vector<Blob> elements = unpack_elements(blob_of(tag, column));
        auto count = static_cast<ULONG>(elements.size());
        pv.MVl.cValues = count;
        switch (baseType) {
        case PT_STRING8: {
            // The pointer arrays live in the arena too, so the caller has nothing to free in the
            // returned value.
            auto* strings = static_cast<LPSTR*>(arena.allocate(count * sizeof(LPSTR)));
            for (ULONG index = 0; index < count; ++index)
                strings[index] = keep_string8(arena, elements[index].data(), elements[index].size());
            pv.MVszA.lppszA = strings;
            break;
        }
        case PT_UNICODE: {
            auto* strings = static_cast<LPWSTR*>(arena.allocate(count * sizeof(LPWSTR)));
            for (ULONG index = 0; index < count; ++index)
                strings[index] = keep_unicode(arena, elements[index].data(), elements[index].size());
            pv.MVszW.lppszW = strings;
            break;
        }
        case PT_BINARY: {
            auto* binaries = static_cast<SBinary*>(arena.allocate(count * sizeof(SBinary)));
            for (ULONG index = 0; index < count; ++index) {
                binaries[index].cb = static_cast<ULONG>(elements[index].size());
                // Moved in rather than copied; `elements` is a local result of unpack_elements, so
                // emptying it is harmless.
                binaries[index].lpb = static_cast<LPBYTE>(arena.keep(std::move(elements[index])));
            }
            pv.MVbin.lpbin = binaries;
            break;
        }
        default: {
            std::size_t size = fixed_size(baseType);
            if (size == 0) unsupported(tag);
            auto* array = static_cast<std::byte*>(arena.allocate(size * count));
            for (ULONG index = 0; index < count; ++index) {
                // Each fixed-size element must be exactly one element long: a 4-byte PT_LONG
                // element passes, a 3-byte one throws.
                if (elements[index].size() != size)
                    throw std::invalid_argument("simhost: a stored element of property " + std::to_string(tag) +
                                                " has the wrong size");
                std::memcpy(array + size * index, elements[index].data(), size);
            }
            // Only the array's address is stored; any multi-valued union member would hold it, and
            // lpi is used for that.
            pv.MVi.lpi = reinterpret_cast<short*>(array);
        }
        }
        return value;
    }
    switch (type) {
    // Narrowing keeps the low bits, so a stored 70000 read as PT_I2 comes back as 4464.
    case PT_I2: pv.i = static_cast<short>(integer_of(tag, column)); break;
    case PT_LONG: pv.l = static_cast<LONG>(integer_of(tag, column)); break;
    case PT_BOOLEAN: pv.b = static_cast<unsigned short>(integer_of(tag, column)); break;
    case PT_ERROR: pv.err = static_cast<SCODE>(integer_of(tag, column)); break;
    case PT_I8: pv.li = integer_of(tag, column); break;
    case PT_CURRENCY: pv.cur.int64 = integer_of(tag, column); break;
    case PT_SYSTIME: {
        auto ticks = static_cast<uint64_t>(integer_of(tag, column));
        // Splits the ticks back into FILETIME's low and high DWORDs, the reverse of as_int64.
        pv.ft = {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
        break;
    }
    // PT_R4 is kept as a double and narrowed back to float on reading.
    case PT_R4: pv.flt = static_cast<float>(real_of(tag, column)); break;
    case PT_DOUBLE: pv.dbl = real_of(tag, column); break;
    case PT_APPTIME: pv.at = real_of(tag, column); break;
    case PT_STRING8: {
        const auto* text = std::get_if<std::string>(&column);
        if (text == nullptr)
            throw std::invalid_argument("simhost: the stored value of property " + std::to_string(tag) + " is not text");
        pv.lpszA = keep_string8(arena, reinterpret_cast<const std::byte*>(text->data()), text->size());
        break;
    }
    case PT_UNICODE: {
        const Blob& bytes = blob_of(tag, column);
        pv.lpszW = keep_unicode(arena, bytes.data(), bytes.size());
        break;
    }
    case PT_BINARY: {
        const Blob& bytes = blob_of(tag, column);
        pv.bin.cb = static_cast<ULONG>(bytes.size());
        // keep takes its argument by value, so the blob is copied here because `bytes` belongs to
        // the caller's column.
        pv.bin.lpb = static_cast<LPBYTE>(arena.keep(bytes));
        break;
    }
    case PT_CLSID: {
        const Blob& bytes = blob_of(tag, column);
        if (bytes.size() != sizeof(GUID))
            throw std::invalid_argument("simhost: the stored GUID of property " + std::to_string(tag) + " is not 16 bytes");
        pv.lpguid = static_cast<LPGUID>(arena.keep(bytes));
        break;
    }
    default: unsupported(tag);
    }
    return value;
}

}  // namespace simhost::mapi
