/*
 * Converts a configuration section between its stored blob and its JSON form. Encoding:
 * ValuesStream gets the file's array elements one at a time from JsonStream, Encoder turns each
 * into an SPropValue whose buffers live in a per-value PropertyArena, and section_blob::Writer
 * adds it to the blob before that arena goes. Decoding: section_layout checks the name, marker,
 * version and count, then walk_values runs a Decoder over the value area that bounds-checks every
 * read and counts the bytes each value takes, writing values straight into a JsonTextWriter.
 * print_section walks the blob twice, first into a writer with no stream, so a bad blob fails
 * before output begins.
 */
#include "kestdata_values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "common/utf16.h"
#include "mapi/stored_value.h"
#include "simhost/section_blob.h"
#include "json_input.h"
#include "json_stream.h"
#include "json_text_writer.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Values get identifiers from here on, in order; nothing reads them but the order counts.
constexpr ULONG kFirstValueId = 0x6800;

struct TypeName {
    std::string_view name;
    ULONG type;
};
// Encoding looks types up here by name and decoding by type, so a type missing from this table can
// neither be written nor printed.
constexpr TypeName kTypes[] = {
    {"PT_I2", PT_I2},           {"PT_LONG", PT_LONG},         {"PT_R4", PT_R4},
    {"PT_DOUBLE", PT_DOUBLE},   {"PT_CURRENCY", PT_CURRENCY}, {"PT_APPTIME", PT_APPTIME},
    {"PT_ERROR", PT_ERROR},     {"PT_BOOLEAN", PT_BOOLEAN},   {"PT_I8", PT_I8},
    {"PT_STRING8", PT_STRING8}, {"PT_UNICODE", PT_UNICODE},   {"PT_SYSTIME", PT_SYSTIME},
    {"PT_CLSID", PT_CLSID},     {"PT_BINARY", PT_BINARY},     {"PT_MV_I2", PT_MV_I2},
    {"PT_MV_LONG", PT_MV_LONG}, {"PT_MV_R4", PT_MV_R4},       {"PT_MV_DOUBLE", PT_MV_DOUBLE},
    {"PT_MV_CURRENCY", PT_MV_CURRENCY}, {"PT_MV_APPTIME", PT_MV_APPTIME}, {"PT_MV_I8", PT_MV_I8},
    {"PT_MV_STRING8", PT_MV_STRING8},   {"PT_MV_UNICODE", PT_MV_UNICODE}, {"PT_MV_SYSTIME", PT_MV_SYSTIME},
    {"PT_MV_CLSID", PT_MV_CLSID},       {"PT_MV_BINARY", PT_MV_BINARY},
};

// Returns an empty view for a type outside kTypes; Decoder::record takes the empty name as an
// unknown type.
std::string_view type_name(ULONG type)
{
    auto found = std::ranges::find(kTypes, type, &TypeName::type);
    return found == std::end(kTypes) ? std::string_view() : found->name;
}

// ---- JSON to values

class Encoder {
public:
    Encoder(const JsonReader& reader, mapi::PropertyArena& arena) : reader_(reader), arena_(arena) {}

    // Each value is tagged PROP_TAG(type, id). Strings, booleans and integers take their short
    // forms; an object must carry only the type and value keys. For example {"type": "PT_MV_LONG",
    // "value": [1, 2]} has MV_FLAG set, so multi fills two LONGs under base type PT_LONG. Floating
    // numbers, null and arrays at this level fall to the last branch.
    SPropValue value(const nlohmann::json& item, const std::string& path, ULONG id)
    {
        SPropValue value{};
        if (item.is_string()) {
            value.ulPropTag = PROP_TAG(PT_STRING8, id);
            value.Value.lpszA = string8(item, path);
        } else if (item.is_boolean()) {
            value.ulPropTag = PROP_TAG(PT_BOOLEAN, id);
            value.Value.b = item.get<bool>() ? 1 : 0;
        } else if (item.is_number_integer()) {
            value.ulPropTag = PROP_TAG(PT_LONG, id);
            value.Value.l = static_cast<LONG>(integer(item, path, INT32_MIN, INT32_MAX));
        } else if (item.is_object()) {
            reader_.only_keys(item, {"type", "value"}, path);
            std::string name = reader_.name(item, "type", path);
            auto type = std::ranges::find(kTypes, name, &TypeName::name);
            if (type == std::end(kTypes)) reader_.fail(path + ".type", name + " is not a type of the section format");
            auto inner = item.find("value");
            if (inner == item.end()) reader_.fail(path + ".value", "is missing");
            value.ulPropTag = PROP_TAG(type->type, id);
            if ((type->type & MV_FLAG) != 0)
                multi(*inner, path + ".value", type->type & ~MV_FLAG, value.Value);
            else
                single(*inner, path + ".value", type->type, value.Value);
        } else {
            reader_.fail(path, "must be a string, an integer, true or false, or {\"type\": ..., \"value\": ...}");
        }
        return value;
    }

private:
    // The range is checked in two steps: an unsigned JSON number above high is refused before
    // get<int64_t>, which could not hold a value above INT64_MAX. For PT_LONG, 4294967296 is
    // parsed as unsigned and fails the first check; -5 with low 0 fails the second.
    int64_t integer(const nlohmann::json& item, const std::string& path, int64_t low, int64_t high)
    {
        if (!item.is_number_integer()) reader_.fail(path, "must be an integer");
        if (item.is_number_unsigned() && item.get<uint64_t>() > static_cast<uint64_t>(high))
            reader_.fail(path, "is out of range");
        int64_t number = item.get<int64_t>();
        if (number < low || number > high) reader_.fail(path, "is out of range");
        return number;
    }

    double real(const nlohmann::json& item, const std::string& path)
    {
        if (!item.is_number()) reader_.fail(path, "must be a number");
        return item.get<double>();
    }

    std::string text(const nlohmann::json& item, const std::string& path)
    {
        if (!item.is_string()) reader_.fail(path, "must be a string");
        return item.get<std::string>();
    }

    // The converted text and its terminating NUL are copied into the arena, so the pointer stays
    // valid for as long as the arena does.
    LPSTR string8(const nlohmann::json& item, const std::string& path)
    {
        auto ansi = ansi_from_utf8(text(item, path));
        if (!ansi) reader_.fail(path, "holds a character the ANSI code page does not have");
        auto* copy = static_cast<LPSTR>(arena_.allocate(ansi->size() + 1));
        std::memcpy(copy, ansi->c_str(), ansi->size() + 1);
        return copy;
    }

    LPWSTR unicode(const nlohmann::json& item, const std::string& path)
    {
        auto wide = utf16_from_utf8(text(item, path));
        if (!wide) reader_.fail(path, "is not UTF-8");
        // Two bytes per UTF-16 unit, the terminating zero unit included.
        auto* copy = static_cast<LPWSTR>(arena_.allocate(2 * (wide->size() + 1)));
        std::memcpy(copy, wide->c_str(), 2 * (wide->size() + 1));
        return copy;
    }

    // Two hex digits a byte, either case: "0a1B" gives the bytes 0x0A and 0x1B with cb 2; "" gives
    // cb 0.
    SBinary binary(const nlohmann::json& item, const std::string& path)
    {
        std::string digits = text(item, path);
        if (digits.size() % 2 != 0 || !std::ranges::all_of(digits, [](unsigned char c) { return std::isxdigit(c); }))
            reader_.fail(path, "must be hexadecimal text, two digits a byte");
        auto* bytes = static_cast<LPBYTE>(arena_.allocate(digits.size() / 2));
        for (std::size_t at = 0; at < digits.size(); at += 2)
            bytes[at / 2] = static_cast<BYTE>(std::stoul(digits.substr(at, 2), nullptr, 16));
        return {static_cast<ULONG>(digits.size() / 2), bytes};
    }

    // The text must be 36 characters, and sscanf must fill exactly eleven fields; the trailing %c
    // only matches when characters follow the last group, which would make the count twelve.
    GUID guid(const nlohmann::json& item, const std::string& path)
    {
        std::string value = text(item, path);
        GUID guid{};
        unsigned parts[11];
        char end = 0;
        if (value.size() != 36 ||
            std::sscanf(value.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &parts[0], &parts[1], &parts[2], &parts[3],
                        &parts[4], &parts[5], &parts[6], &parts[7], &parts[8], &parts[9], &parts[10], &end) != 11)
            reader_.fail(path, "must be a GUID like 01234567-89ab-cdef-0123-456789abcdef");
        guid.Data1 = parts[0];
        guid.Data2 = static_cast<uint16_t>(parts[1]);
        guid.Data3 = static_cast<uint16_t>(parts[2]);
        for (int index = 0; index < 8; ++index) guid.Data4[index] = static_cast<uint8_t>(parts[3 + index]);
        return guid;
    }

    // Ticks from 0 to INT64_MAX are split into the low and high 32-bit halves: 0x100000002 gives
    // dwLowDateTime 2 and dwHighDateTime 1.
    FILETIME filetime(const nlohmann::json& item, const std::string& path)
    {
        auto ticks = static_cast<uint64_t>(integer(item, path, 0, std::numeric_limits<int64_t>::max()));
        return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    }

    void single(const nlohmann::json& item, const std::string& path, ULONG type, PV& value)
    {
        switch (type) {
        case PT_I2: value.i = static_cast<short>(integer(item, path, INT16_MIN, INT16_MAX)); break;
        case PT_LONG: value.l = static_cast<LONG>(integer(item, path, INT32_MIN, INT32_MAX)); break;
        // An SCODE may be given signed or as its unsigned 32-bit pattern; 4294967295 is stored as
        // -1.
        case PT_ERROR: value.err = static_cast<SCODE>(integer(item, path, INT32_MIN, UINT32_MAX)); break;
        case PT_R4: value.flt = static_cast<float>(real(item, path)); break;
        case PT_DOUBLE: value.dbl = real(item, path); break;
        case PT_APPTIME: value.at = real(item, path); break;
        case PT_CURRENCY: value.cur.int64 = integer(item, path, INT64_MIN, INT64_MAX); break;
        case PT_I8: value.li = integer(item, path, INT64_MIN, INT64_MAX); break;
        case PT_SYSTIME: value.ft = filetime(item, path); break;
        case PT_BOOLEAN:
            if (!item.is_boolean()) reader_.fail(path, "must be true or false");
            value.b = item.get<bool>() ? 1 : 0;
            break;
        case PT_STRING8: value.lpszA = string8(item, path); break;
        case PT_UNICODE: value.lpszW = unicode(item, path); break;
        case PT_BINARY: value.bin = binary(item, path); break;
        case PT_CLSID: {
            auto* copy = static_cast<LPGUID>(arena_.allocate(sizeof(GUID)));
            *copy = guid(item, path);
            value.lpguid = copy;
            break;
        }
        }
    }

    // At least one element is allocated, so an empty array still gets storage, while cValues stays
    // 0.
    template <typename Element>
    Element* elements(ULONG count)
    {
        return static_cast<Element*>(arena_.allocate(sizeof(Element) * (count == 0 ? 1 : count)));
    }

    // cValues is written once through MVl, as every MAPI multi-value array starts with its count
    // followed by its pointer.
    void multi(const nlohmann::json& items, const std::string& path, ULONG type, PV& value)
    {
        if (!items.is_array()) reader_.fail(path, "must be an array");
        auto count = static_cast<ULONG>(items.size());
        value.MVl.cValues = count;
        // Converts the elements in order, giving each the path path[index], so an error names the
        // exact element.
        auto each = [&](auto* array, auto convert) {
            for (ULONG index = 0; index < count; ++index)
                array[index] = convert(items[index], path + "[" + std::to_string(index) + "]");
            return array;
        };
        switch (type) {
        case PT_I2:
            value.MVi.lpi = each(elements<short>(count), [&](auto& item, auto at) {
                return static_cast<short>(integer(item, at, INT16_MIN, INT16_MAX));
            });
            break;
        case PT_LONG:
            value.MVl.lpl = each(elements<LONG>(count), [&](auto& item, auto at) {
                return static_cast<LONG>(integer(item, at, INT32_MIN, INT32_MAX));
            });
            break;
        case PT_R4:
            value.MVflt.lpflt = each(elements<float>(count), [&](auto& item, auto at) { return static_cast<float>(real(item, at)); });
            break;
        case PT_DOUBLE: value.MVdbl.lpdbl = each(elements<double>(count), [&](auto& item, auto at) { return real(item, at); }); break;
        case PT_APPTIME: value.MVat.lpat = each(elements<double>(count), [&](auto& item, auto at) { return real(item, at); }); break;
        case PT_CURRENCY:
            value.MVcur.lpcur = each(elements<CURRENCY>(count), [&](auto& item, auto at) {
                return CURRENCY{integer(item, at, INT64_MIN, INT64_MAX)};
            });
            break;
        case PT_I8:
            value.MVli.lpli = each(elements<int64_t>(count), [&](auto& item, auto at) { return integer(item, at, INT64_MIN, INT64_MAX); });
            break;
        case PT_SYSTIME: value.MVft.lpft = each(elements<FILETIME>(count), [&](auto& item, auto at) { return filetime(item, at); }); break;
        case PT_STRING8: value.MVszA.lppszA = each(elements<LPSTR>(count), [&](auto& item, auto at) { return string8(item, at); }); break;
        case PT_UNICODE: value.MVszW.lppszW = each(elements<LPWSTR>(count), [&](auto& item, auto at) { return unicode(item, at); }); break;
        case PT_BINARY: value.MVbin.lpbin = each(elements<SBinary>(count), [&](auto& item, auto at) { return binary(item, at); }); break;
        // GUID arrays hold the GUIDs themselves rather than pointers, matching the 16-byte
        // elements the decoder reads.
        case PT_CLSID: value.MVguid.lpguid = each(elements<GUID>(count), [&](auto& item, auto at) { return guid(item, at); }); break;
        }
    }

    const JsonReader& reader_;
    mapi::PropertyArena& arena_;
};

// ---- values to JSON

// Reads the blob's 32-bit image field by field; every bound is checked in 64 bits
// before a byte is read. The bytes the records and their targets take are counted
// against the value area before a value is built, as the agent counts them, so that
// values pointing many times at one large target are refused at the first use that no
// longer fits instead of being printed over and over. The values are written as they are
// read, never held, so that what a listing costs stays that of the blob and its text.
class Decoder {
public:
    // Shared by every place that refuses a blob because its values outgrow the value area.
    static constexpr char kTooMuch[] = "the values take more bytes than the value area holds";

    explicit Decoder(std::span<const uint8_t> area) : area_(area) {}

    // Counts `size` bytes as taken; refuses the blob when the value area has no room left.
    void occupy(uint64_t size)
    {
        // Checking before adding keeps occupied_ at most area_.size(), so unoccupied() never
        // wraps.
        if (size > unoccupied()) fail(kTooMuch);
        occupied_ += size;
    }

    // A record is 16 bytes: the tag at at and the value fields from at + 8. A multi-value record
    // has its count at + 8 and its array offset at + 12; the whole array is bounds-checked and
    // counted once before any element is printed, so three PT_MV_LONG elements take 12 bytes. size
    // * count stays within 64 bits because size is at most 16 and count below 2^32.
    void record(uint64_t at, JsonTextWriter& text)
    {
        ULONG tag = u32(at);
        ULONG type = PROP_TYPE(tag);
        std::string_view name = type_name(type);
        if (name.empty()) fail("value type " + std::to_string(type) + " is not one of the section format");
        uint64_t field = at + 8;
        if ((type & MV_FLAG) != 0) {
            ULONG base = type & ~MV_FLAG;
            ULONG count = u32(field);
            uint64_t array = u32(field + 4);
            uint64_t size = element_size(base);
            need(array, size * count);
            occupy(size * count);
            text.begin_object();
            text.key("type");
            text.scalar(name);
            text.key("value");
            text.begin_array();
            for (uint64_t index = 0; index < count; ++index)
                text.scalar(base == PT_CLSID ? nlohmann::json(guid_at(array + size * index)) : element(base, array + size * index));
            text.end_array();
            text.end_object();
            return;
        }
        // element() runs before the short forms are chosen, so every value's target is
        // bounds-checked and counted even when printed bare.
        nlohmann::json value = element(type, field);
        // PT_STRING8 and PT_LONG are printed bare and a boolean as true or false, mirroring the
        // encoder's short forms, so a listing reads back as the same values.
        if (type == PT_STRING8 || type == PT_LONG) return text.scalar(value);
        if (type == PT_BOOLEAN) return text.scalar(u16(field) != 0);
        text.begin_object();
        text.key("type");
        text.scalar(name);
        text.key("value");
        text.scalar(value);
        text.end_object();
    }

    [[noreturn]] static void fail(const std::string& problem) { throw ToolError(problem); }

    void need(uint64_t offset, uint64_t size) const
    {
        // offset is compared against the size first, so area_.size() - offset never wraps.
        if (offset > area_.size() || size > area_.size() - offset) fail("a value lies outside the value area");
    }

    uint16_t u16(uint64_t at) const
    {
        need(at, 2);
        // Values are little-endian: bytes 0x34 0x12 give 0x1234.
        return static_cast<uint16_t>(area_[at] | area_[at + 1] << 8);
    }
    uint32_t u32(uint64_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
    uint64_t u64(uint64_t at) const { return u32(at) | static_cast<uint64_t>(u32(at + 4)) << 32; }

private:
    uint64_t unoccupied() const { return area_.size() - occupied_; }

    // Bytes one value takes inside a record or array: strings are 32-bit offsets into the area,
    // binary is cb followed by a 32-bit offset, and the default covers the 8-byte types.
    static uint64_t element_size(ULONG type)
    {
        switch (type) {
        case PT_I2: return 2;
        case PT_LONG: case PT_R4: case PT_STRING8: case PT_UNICODE: return 4;
        case PT_CLSID: return 16;  // array elements hold the GUID itself
        default: return 8;
        }
    }

    // Reads the value fields at at; pointer types hold a 32-bit offset into the value area, and
    // each target is bounds-checked and counted before it is read.
    nlohmann::json element(ULONG type, uint64_t at)
    {
        switch (type) {
        case PT_I2: return static_cast<int16_t>(u16(at));
        case PT_BOOLEAN: return u16(at) != 0;
        case PT_LONG: return static_cast<int32_t>(u32(at));
        case PT_ERROR: return u32(at);
        case PT_R4: {
            uint32_t bits = u32(at);
            float number;
            std::memcpy(&number, &bits, 4);
            return number;
        }
        case PT_DOUBLE:
        case PT_APPTIME: {
            uint64_t bits = u64(at);
            double number;
            std::memcpy(&number, &bits, 8);
            return number;
        }
        case PT_CURRENCY: case PT_I8: return static_cast<int64_t>(u64(at));
        case PT_SYSTIME: return u64(at);
        case PT_STRING8: return utf8_from_ansi(string8(u32(at)));
        case PT_UNICODE: return utf8_from_utf16(unicode(u32(at)));
        case PT_CLSID: {
            uint64_t offset = u32(at);
            need(offset, 16);
            occupy(16);
            return guid_at(offset);
        }
        // Only PT_BINARY arrives here among the kTypes entries. A size of 3 at offset 40 prints
        // the bytes at 40 to 42 as six uppercase hex digits, which the encoder reads back in
        // either case.
        default: {  // PT_BINARY
            uint64_t size = u32(at);
            uint64_t offset = u32(at + 4);
            need(offset, size);
            occupy(size);
            std::string hex;
            for (uint64_t index = 0; index < size; ++index) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", area_[offset + index]);
                hex += digits;
            }
            return hex;
        }
        }
    }

    // Data1, Data2 and Data3 are read little-endian and the last eight bytes in order, in the text
    // layout the encoder accepts. Nothing is counted here; callers count the 16 bytes.
    std::string guid_at(uint64_t offset) const
    {
        need(offset, 16);
        char text[37];
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", u32(offset),
                      u16(offset + 4), u16(offset + 6), area_[offset + 8], area_[offset + 9], area_[offset + 10],
                      area_[offset + 11], area_[offset + 12], area_[offset + 13], area_[offset + 14],
                      area_[offset + 15]);
        return std::string(text);
    }

    // The end is looked for only as far as the string could still fit.
    std::string string8(uint64_t offset)
    {
        need(offset, 0);
        auto rest = area_.subspan(offset);
        auto searched = rest.first(std::min<uint64_t>(rest.size(), unoccupied()));
        auto end = std::ranges::find(searched, uint8_t{0});
        // A full search of the tail without a zero means the string is unterminated; a search cut
        // short by the room left means the values outgrow the area.
        if (end == searched.end() && searched.size() == rest.size()) fail("a string has no end inside the value area");
        if (end == searched.end()) fail(kTooMuch);
        // The string's bytes and its terminator are counted.
        occupy(static_cast<uint64_t>(end - searched.begin()) + 1);
        return std::string(searched.begin(), end);
    }

    // Each unit, the terminator included, is counted before it is read, so a long string fails at
    // the first unit past the room left.
    std::u16string unicode(uint64_t offset)
    {
        std::u16string text;
        for (uint64_t at = offset;; at += 2) {
            if (at > area_.size() || area_.size() - at < 2) fail("a string has no end inside the value area");
            occupy(2);
            char16_t unit = u16(at);
            if (unit == 0) return text;
            text += unit;
        }
    }

    std::span<const uint8_t> area_;
    // Bytes counted so far against the value area; never more than area_.size().
    uint64_t occupied_ = 0;
};

}  // namespace

namespace {

// Takes the values of the file's array one at a time, each into the blob at once.
class ValuesStream final : public JsonStream {
public:
    // reader_ carries the file's name, so every error it raises names the file.
    explicit ValuesStream(const std::string& file) : JsonStream(file), reader_(file) {}

    // Called after the whole input has been read; the root must be an array, and an error from the
    // blob writer is reported against the file as a whole.
    std::vector<uint8_t> finish(std::u16string_view section)
    {
        if (!root().is_array()) reader_.fail("", "must be a JSON array of values");
        try {
            return writer_.finish(section);
        } catch (const std::invalid_argument& error) {
            reader_.fail("", error.what());
        }
    }

private:
    ArrayElements elements_of(std::string_view key) override
    {
        // Only the root array, whose key is empty, is handed over element by element; arrays
        // inside a value arrive with it.
        return key.empty() ? ArrayElements::hand_over : ArrayElements::keep;
    }
    void take(nlohmann::json&& element) override { add(element); }
    // An object element arrives member by member and is rebuilt in object_; take_end passes it on
    // and leaves an empty object for the next one.
    void take_member(std::string_view key, nlohmann::json&& value) override { object_[key] = std::move(value); }
    void take_end() override { add(std::exchange(object_, nlohmann::json::object())); }

    void add(const nlohmann::json& element)
    {
        mapi::PropertyArena arena;  // the value's data, copied into the blob before it goes
        // Ids follow file order from kFirstValueId, so the third element gets 0x6802.
        SPropValue value = Encoder(reader_, arena).value(element, element_path(), kFirstValueId + count_++);
        try {
            writer_.add(value);
        } catch (const std::invalid_argument& error) {
            reader_.fail(element_path(), error.what());
        }
    }

    JsonReader reader_;
    section_blob::Writer writer_;
    nlohmann::json object_ = nlohmann::json::object();
    // Number of values added so far; each add takes the next id.
    ULONG count_ = 0;
};

}  // namespace

std::vector<uint8_t> encode_section(std::istream& in, const std::string& file, std::u16string_view section)
{
    ValuesStream stream(file);
    stream.read(in);
    return stream.finish(section);
}

namespace {

// The value count and value area of a blob whose header is well formed.
struct SectionLayout {
    uint64_t count = 0;
    std::span<const uint8_t> area;
};

// The name is scanned in 2-byte units for a pair of zero bytes at an even offset. The name "A"
// stored as 41 00 00 00 gives nameEnd 2 and header 4: marker at 4, version at 8, count at 12, and
// the value area from 16.
SectionLayout section_layout(std::span<const uint8_t> blob)
{
    std::size_t nameEnd = 0;
    while (nameEnd + 1 < blob.size() && (blob[nameEnd] != 0 || blob[nameEnd + 1] != 0)) nameEnd += 2;
    if (nameEnd + 1 >= blob.size()) Decoder::fail("the section name has no end");
    uint64_t header = nameEnd + 2;
    // header never exceeds blob.size() here, because the loop stopped with nameEnd + 1 below it.
    if (blob.size() - header < 12) Decoder::fail("the blob is too short for its marker, version and count");
    // A Decoder over just the 12 header bytes lends its bounds-checked little-endian readers.
    Decoder fields(blob.subspan(header, 12));
    if (fields.u32(0) != section_blob::marker) Decoder::fail("the marker is not 0x10101010");
    if (fields.u32(4) != section_blob::version) Decoder::fail("the version is not 1");
    return {fields.u32(8), blob.subspan(header + 12)};
}

// Walks every value in order, each through `each`, which writes it.
template <typename EachValue>
void walk_values(const SectionLayout& layout, EachValue each)
{
    // A count of 0 accepts any value area, even an empty one.
    if (layout.count == 0) return;
    Decoder area(layout.area);
    // The record table takes count * 16 bytes at the start of the area, checked and counted before
    // any record is read; with a count below 2^32 the product fits in 64 bits. Each walk builds a
    // fresh Decoder, so counting restarts on each pass.
    area.need(0, layout.count * 16);
    area.occupy(layout.count * 16);
    for (uint64_t index = 0; index < layout.count; ++index) each(index, [&](JsonTextWriter& text) { area.record(index * 16, text); });
}

}  // namespace

void print_section(std::span<const uint8_t> blob, bool json, std::ostream& out)
{
    auto layout = section_layout(blob);
    // The whole blob is checked before a line is printed, so a listing is never cut short.
    JsonTextWriter check(nullptr, -1);
    // A writer with no stream walks the same path, so any ToolError is thrown while out is still
    // untouched.
    walk_values(layout, [&](uint64_t, auto write) { write(check); });

    if (json) {
        JsonTextWriter text(&out, 2);
        text.begin_array();
        walk_values(layout, [&](uint64_t, auto write) { write(text); });
        text.end_array();
        out << '\n';
        return;
    }
    // The table of the other listings: the index column as wide as its widest cell.
    std::size_t width = std::max<std::size_t>(5, std::to_string(layout.count == 0 ? 0 : layout.count - 1).size());
    out << "INDEX" << std::string(width - 5 + 2, ' ') << "VALUE\n";
    walk_values(layout, [&](uint64_t index, auto write) {
        std::string cell = std::to_string(index);
        out << cell << std::string(width - cell.size() + 2, ' ');
        // Each row's value is compact one-line JSON, so it stays on its own line.
        JsonTextWriter text(&out, -1);
        write(text);
        out << '\n';
    });
}

}  // namespace simhost::tool
