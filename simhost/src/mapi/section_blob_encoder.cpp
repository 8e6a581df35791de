// The encoder writes the records and the data they point to into two areas as the values
// come, offsets counted from the data's start, and patches offsets into the records and
// element arrays by position, since appending may move the bytes. Once the count of
// records is known, every offset moves on by the records' size.
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "simhost/section_blob.h"

namespace simhost::section_blob {
namespace {

// Each record has a 4-byte tag at offset 0, then an 8-byte value field at offset 8. Bytes 4 to 7
// stay zero.
constexpr std::size_t record_size = 16;

// A growable byte buffer whose fields are written little-endian by position whatever the host's
// byte order is. Positions stay valid when the vector reallocates, which pointers would not.
class ValueArea {
public:
    void put16(std::size_t at, uint16_t value)
    {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    void put32(std::size_t at, uint32_t value)
    {
        put16(at, static_cast<uint16_t>(value));
        put16(at + 2, static_cast<uint16_t>(value >> 16));
    }
    uint32_t get32(std::size_t at) const
    {
        // The bytes are promoted to int, so the top byte is cast to unsigned first to keep a shift
        // into bit 31 well defined.
        return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    }
    // Adds `by` to a stored 32-bit offset in place. move_offsets uses it to shift offsets by the
    // records' size.
    void move32(std::size_t at, uint32_t by) { put32(at, get32(at) + by); }
    void put64(std::size_t at, uint64_t value)
    {
        put32(at, static_cast<uint32_t>(value));
        put32(at + 4, static_cast<uint32_t>(value >> 32));
    }
    // The first three GUID fields are written little-endian and the last 8 bytes are copied as
    // they are.
    void put_guid(std::size_t at, const GUID& guid)
    {
        put32(at, guid.Data1);
        put16(at + 4, guid.Data2);
        put16(at + 6, guid.Data3);
        std::memcpy(&bytes_[at + 8], guid.Data4, sizeof(guid.Data4));
    }

    // Reserves `size` zero bytes at the end and returns their offset.
    uint32_t append(std::size_t size)
    {
        std::size_t offset = bytes_.size();
        // Offsets are stored in 32 bits, so the area may not reach 4 GiB.
        if (offset + size > UINT32_MAX) throw std::invalid_argument("section blob: value area over 4 GiB");
        bytes_.resize(offset + size, 0);
        return static_cast<uint32_t>(offset);
    }
    uint32_t append_bytes(const void* data, std::size_t size)
    {
        uint32_t offset = append(size);
        // Skipping the copy when the size is zero lets `data` be null, as it is for an empty
        // binary.
        if (size != 0) std::memcpy(&bytes_[offset], data, size);
        return offset;
    }

    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

template <typename T>
const T* require(const T* pointer)
{
    if (pointer == nullptr) throw std::invalid_argument("section blob: null pointer in a value");
    return pointer;
}

uint32_t append_unicode(ValueArea& area, const WCHAR* text)
{
    // The allocation is length + 1 units and is zero-filled, so the final unit is the terminator.
    // Each unit is written as two little-endian bytes.
    std::size_t length = std::char_traits<WCHAR>::length(require(text));
    uint32_t offset = area.append(2 * (length + 1));
    for (std::size_t index = 0; index < length; ++index) area.put16(offset + 2 * index, text[index]);
    return offset;
}

uint32_t append_string8(ValueArea& area, const char* text)
{
    // The size includes the NUL, so the terminator is copied with the text.
    std::size_t size = std::strlen(require(text)) + 1;
    return area.append_bytes(text, size);
}

// Wire bytes of one element of a single-valued type, as a value field or an array slot.
std::size_t wire_size(ULONG base_type)
{
    // A string slot holds a 4-byte offset, and a binary slot holds its count and then its offset.
    // PT_BOOLEAN and PT_ERROR are absent, so multi-valued forms of them throw here.
    switch (base_type) {
    case PT_I2: return 2;
    case PT_LONG: case PT_R4: case PT_STRING8: case PT_UNICODE: return 4;
    case PT_DOUBLE: case PT_CURRENCY: case PT_APPTIME: case PT_I8: case PT_SYSTIME: case PT_BINARY: return 8;
    case PT_CLSID: return 16;
    default: throw std::invalid_argument("section blob: type not in the format: " + std::to_string(base_type));
    }
}

// Writes the element `index` of a multi-valued value into its slot at `at`.
void put_element(ValueArea& area, std::size_t at, ULONG base_type, const PV& value, ULONG index)
{
    switch (base_type) {
    case PT_I2: area.put16(at, static_cast<uint16_t>(require(value.MVi.lpi)[index])); break;
    case PT_LONG: area.put32(at, static_cast<uint32_t>(require(value.MVl.lpl)[index])); break;
    case PT_R4: {
        uint32_t bits;
        std::memcpy(&bits, &require(value.MVflt.lpflt)[index], 4);
        area.put32(at, bits);
        break;
    }
    case PT_DOUBLE:
    case PT_APPTIME: {
        uint64_t bits;
        // Double and application time are both 8-byte floating values, so both copy their bits.
        std::memcpy(&bits, base_type == PT_DOUBLE ? &require(value.MVdbl.lpdbl)[index] : &require(value.MVat.lpat)[index], 8);
        area.put64(at, bits);
        break;
    }
    // Currency is written as its 64-bit integer form.
    case PT_CURRENCY: area.put64(at, static_cast<uint64_t>(require(value.MVcur.lpcur)[index].int64)); break;
    case PT_I8: area.put64(at, static_cast<uint64_t>(require(value.MVli.lpli)[index])); break;
    case PT_SYSTIME: {
        const FILETIME& time = require(value.MVft.lpft)[index];
        area.put32(at, time.dwLowDateTime);
        area.put32(at + 4, time.dwHighDateTime);
        break;
    }
    case PT_CLSID: area.put_guid(at, require(value.MVguid.lpguid)[index]); break;
    case PT_STRING8: {
        uint32_t offset = append_string8(area, require(value.MVszA.lppszA)[index]);
        area.put32(at, offset);
        break;
    }
    case PT_UNICODE: {
        uint32_t offset = append_unicode(area, require(value.MVszW.lppszW)[index]);
        area.put32(at, offset);
        break;
    }
    case PT_BINARY: {
        const SBinary& binary = require(value.MVbin.lpbin)[index];
        // An empty binary needs no pointer. Otherwise a null lpb throws. The slot holds cb at +0
        // and the offset at +4.
        uint32_t offset = area.append_bytes(binary.cb != 0 ? require(binary.lpb) : nullptr, binary.cb);
        area.put32(at, binary.cb);
        area.put32(at + 4, offset);
        break;
    }
    }
}

// Writes the value's record at `record` of `records`, its data into `area`.
void put_value(ValueArea& records, ValueArea& area, std::size_t record, const SPropValue& prop)
{
    // The value field sits 8 bytes into the 16-byte record, after the tag and four zero bytes.
    const std::size_t at = record + 8;
    const PV& value = prop.Value;
    const ULONG type = PROP_TYPE(prop.ulPropTag);
    records.put32(record, prop.ulPropTag);
    if ((type & MV_FLAG) != 0) {
        const ULONG base_type = type & ~MV_FLAG;
        const std::size_t element = wire_size(base_type);
        const ULONG count = value.MVl.cValues;  // every multi-valued member begins with its count
        // The element array is reserved before any element is written, so the strings and binaries
        // that elements append land after the array. A count of 0 reserves nothing and records the
        // current end as the offset.
        uint32_t array = area.append(element * count);
        records.put32(at, count);
        records.put32(at + 4, array);
        for (ULONG index = 0; index < count; ++index) put_element(area, array + element * index, base_type, value, index);
        return;
    }
    switch (type) {
    case PT_I2: records.put16(at, static_cast<uint16_t>(value.i)); break;
    // A boolean is written as a 16-bit field.
    case PT_BOOLEAN: records.put16(at, value.b); break;
    case PT_LONG: records.put32(at, value.ul); break;
    case PT_ERROR: records.put32(at, static_cast<uint32_t>(value.err)); break;
    case PT_R4: {
        uint32_t bits;
        std::memcpy(&bits, &value.flt, 4);
        records.put32(at, bits);
        break;
    }
    case PT_DOUBLE:
    case PT_APPTIME: {
        uint64_t bits;
        std::memcpy(&bits, &value.dbl, 8);
        records.put64(at, bits);
        break;
    }
    case PT_CURRENCY: records.put64(at, static_cast<uint64_t>(value.cur.int64)); break;
    case PT_I8: records.put64(at, static_cast<uint64_t>(value.li)); break;
    case PT_SYSTIME:
        records.put32(at, value.ft.dwLowDateTime);
        records.put32(at + 4, value.ft.dwHighDateTime);
        break;
    // The record holds only the offset. The text and its NUL go into the data area.
    case PT_STRING8: records.put32(at, append_string8(area, value.lpszA)); break;
    case PT_UNICODE: records.put32(at, append_unicode(area, value.lpszW)); break;
    // A single GUID goes into the data area and its offset is recorded, unlike multi-valued GUIDs,
    // which sit inline in their slots and need no offset shift.
    case PT_CLSID: {
        uint32_t offset = area.append(16);
        area.put_guid(offset, *require(value.lpguid));
        records.put32(at, offset);
        break;
    }
    case PT_BINARY: {
        uint32_t offset = area.append_bytes(value.bin.cb != 0 ? require(value.bin.lpb) : nullptr, value.bin.cb);
        records.put32(at, value.bin.cb);
        records.put32(at + 4, offset);
        break;
    }
    // Any type not handled above throws, so add stops before the next value.
    default: throw std::invalid_argument("section blob: type not in the format: " + std::to_string(type));
    }
}

// Moves every offset of the records, and of the element arrays they point to, on by `by`.
void move_offsets(ValueArea& records, ValueArea& area, uint32_t by)
{
    // Walks the records 16 bytes at a time and reads each tag to find which of its fields hold
    // offsets.
    for (std::size_t record = 0; record < records.bytes().size(); record += record_size) {
        const std::size_t at = record + 8;
        const ULONG type = PROP_TYPE(records.get32(record));
        if ((type & MV_FLAG) != 0) {
            const ULONG base_type = type & ~MV_FLAG;
            const uint32_t count = records.get32(at);
            const uint32_t array = records.get32(at + 4);
            records.move32(at + 4, by);
            for (uint32_t index = 0; index < count; ++index) {
                // `array` was read before the record's own offset moved, so it still indexes the
                // unshifted data area. A string slot's offset is at 4 × index, and a binary slot's
                // offset is at 8 × index + 4.
                if (base_type == PT_STRING8 || base_type == PT_UNICODE) area.move32(array + 4 * std::size_t{index}, by);
                if (base_type == PT_BINARY) area.move32(array + 8 * std::size_t{index} + 4, by);
            }
        } else if (type == PT_STRING8 || type == PT_UNICODE || type == PT_CLSID) {
            records.move32(at, by);
        } else if (type == PT_BINARY) {
            records.move32(at + 4, by);
        }
    }
}

}  // namespace

// Records and data are kept apart so the records stay contiguous while data grows. They are only
// joined in finish.
struct Writer::Areas {
    ValueArea records;
    ValueArea data;
};

Writer::Writer() : areas_(std::make_unique<Areas>()) {}
Writer::~Writer() = default;

void Writer::add(const SPropValue& value)
{
    // The count stops at UINT32_MAX / 16 records, which keeps the records' total size below 2^32
    // bytes and the count within 32 bits.
    if (areas_->records.bytes().size() / record_size == UINT32_MAX / record_size)
        throw std::invalid_argument("section blob: too many values");
    std::size_t record = areas_->records.append(record_size);
    put_value(areas_->records, areas_->data, record, value);
}

std::size_t Writer::size() const
{
    return areas_->records.bytes().size() + areas_->data.bytes().size();
}

std::vector<uint8_t> Writer::finish(std::u16string_view name)
{
    if (name.find(u'\0') != std::u16string_view::npos)
        throw std::invalid_argument("section blob: the section name holds a NUL");
    // Taking the areas out leaves the writer empty, so later add calls start a new blob.
    Areas areas = std::exchange(*areas_, {});
    auto& records = areas.records.bytes();
    auto& data = areas.data.bytes();
    // The total is checked before shifting, so every shifted offset still fits in 32 bits.
    if (records.size() + data.size() > UINT32_MAX) throw std::invalid_argument("section blob: value area over 4 GiB");
    // Offsets then count from the start of the records. With 3 records (48 bytes), a string at
    // data offset 10 becomes 58.
    move_offsets(areas.records, areas.data, static_cast<uint32_t>(records.size()));

    std::vector<uint8_t> blob;
    // The exact size is the UTF-16 name, its 2-byte terminator, 12 bytes of marker, version and
    // count, the records and the data.
    blob.reserve(2 * (name.size() + 1) + 12 + records.size() + data.size());
    auto put32 = [&blob](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<uint8_t>(value >> shift));
    };
    // Each name unit is written little-endian. The NUL check above keeps the name from ending
    // early at an embedded unit.
    for (char16_t unit : name) {
        blob.push_back(static_cast<uint8_t>(unit));
        blob.push_back(static_cast<uint8_t>(unit >> 8));
    }
    blob.push_back(0);
    blob.push_back(0);
    put32(marker);
    put32(version);
    // The count is the number of 16-byte records.
    put32(static_cast<uint32_t>(records.size() / record_size));
    blob.insert(blob.end(), records.begin(), records.end());
    // Releases the records' memory before the data is appended, which lowers peak memory for a
    // large blob.
    std::vector<uint8_t>().swap(records);
    blob.insert(blob.end(), data.begin(), data.end());
    if (blob.size() > UINT32_MAX) throw std::invalid_argument("section blob: over 4 GiB");
    return blob;
}

// Builds a whole blob in one call. A value the format cannot hold throws from add, and nothing is
// returned.
std::vector<uint8_t> encode(std::u16string_view name, std::span<const SPropValue> values)
{
    Writer writer;
    for (const SPropValue& value : values) writer.add(value);
    return writer.finish(name);
}

}  // namespace simhost::section_blob
