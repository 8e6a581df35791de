// The encoder appends every target to the value area as it goes and patches offsets into
// the records and element arrays by position, since appending may move the bytes.
#include <cstring>
#include <stdexcept>
#include <string>

#include "simhost/section_blob.h"

namespace simhost::section_blob {
namespace {

constexpr std::size_t record_size = 16;

class ValueArea {
public:
    explicit ValueArea(std::size_t records) : bytes_(records * record_size, 0) {}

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
    void put64(std::size_t at, uint64_t value)
    {
        put32(at, static_cast<uint32_t>(value));
        put32(at + 4, static_cast<uint32_t>(value >> 32));
    }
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
        if (offset + size > UINT32_MAX) throw std::invalid_argument("section blob: value area over 4 GiB");
        bytes_.resize(offset + size, 0);
        return static_cast<uint32_t>(offset);
    }
    uint32_t append_bytes(const void* data, std::size_t size)
    {
        uint32_t offset = append(size);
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
    std::size_t length = std::char_traits<WCHAR>::length(require(text));
    uint32_t offset = area.append(2 * (length + 1));
    for (std::size_t index = 0; index < length; ++index) area.put16(offset + 2 * index, text[index]);
    return offset;
}

uint32_t append_string8(ValueArea& area, const char* text)
{
    std::size_t size = std::strlen(require(text)) + 1;
    return area.append_bytes(text, size);
}

// Wire bytes of one element of a single-valued type, as a value field or an array slot.
std::size_t wire_size(ULONG base_type)
{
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
        std::memcpy(&bits, base_type == PT_DOUBLE ? &require(value.MVdbl.lpdbl)[index] : &require(value.MVat.lpat)[index], 8);
        area.put64(at, bits);
        break;
    }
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
        uint32_t offset = area.append_bytes(binary.cb != 0 ? require(binary.lpb) : nullptr, binary.cb);
        area.put32(at, binary.cb);
        area.put32(at + 4, offset);
        break;
    }
    }
}

void put_value(ValueArea& area, std::size_t record, const SPropValue& prop)
{
    const std::size_t at = record + 8;
    const PV& value = prop.Value;
    const ULONG type = PROP_TYPE(prop.ulPropTag);
    area.put32(record, prop.ulPropTag);
    if ((type & MV_FLAG) != 0) {
        const ULONG base_type = type & ~MV_FLAG;
        const std::size_t element = wire_size(base_type);
        const ULONG count = value.MVl.cValues;  // every multi-valued member begins with its count
        uint32_t array = area.append(element * count);
        area.put32(at, count);
        area.put32(at + 4, array);
        for (ULONG index = 0; index < count; ++index) put_element(area, array + element * index, base_type, value, index);
        return;
    }
    switch (type) {
    case PT_I2: area.put16(at, static_cast<uint16_t>(value.i)); break;
    case PT_BOOLEAN: area.put16(at, value.b); break;
    case PT_LONG: area.put32(at, value.ul); break;
    case PT_ERROR: area.put32(at, static_cast<uint32_t>(value.err)); break;
    case PT_R4: {
        uint32_t bits;
        std::memcpy(&bits, &value.flt, 4);
        area.put32(at, bits);
        break;
    }
    case PT_DOUBLE:
    case PT_APPTIME: {
        uint64_t bits;
        std::memcpy(&bits, &value.dbl, 8);
        area.put64(at, bits);
        break;
    }
    case PT_CURRENCY: area.put64(at, static_cast<uint64_t>(value.cur.int64)); break;
    case PT_I8: area.put64(at, static_cast<uint64_t>(value.li)); break;
    case PT_SYSTIME:
        area.put32(at, value.ft.dwLowDateTime);
        area.put32(at + 4, value.ft.dwHighDateTime);
        break;
    case PT_STRING8: area.put32(at, append_string8(area, value.lpszA)); break;
    case PT_UNICODE: area.put32(at, append_unicode(area, value.lpszW)); break;
    case PT_CLSID: {
        uint32_t offset = area.append(16);
        area.put_guid(offset, *require(value.lpguid));
        area.put32(at, offset);
        break;
    }
    case PT_BINARY: {
        uint32_t offset = area.append_bytes(value.bin.cb != 0 ? require(value.bin.lpb) : nullptr, value.bin.cb);
        area.put32(at, value.bin.cb);
        area.put32(at + 4, offset);
        break;
    }
    default: throw std::invalid_argument("section blob: type not in the format: " + std::to_string(type));
    }
}

}  // namespace

std::vector<uint8_t> encode(std::u16string_view name, std::span<const SPropValue> values)
{
    if (name.find(u'\0') != std::u16string_view::npos)
        throw std::invalid_argument("section blob: the section name holds a NUL");
    if (values.size() > UINT32_MAX / record_size) throw std::invalid_argument("section blob: too many values");
    ValueArea area(values.size());
    for (std::size_t index = 0; index < values.size(); ++index) put_value(area, index * record_size, values[index]);

    std::vector<uint8_t> blob;
    auto put32 = [&blob](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<uint8_t>(value >> shift));
    };
    for (char16_t unit : name) {
        blob.push_back(static_cast<uint8_t>(unit));
        blob.push_back(static_cast<uint8_t>(unit >> 8));
    }
    blob.push_back(0);
    blob.push_back(0);
    put32(marker);
    put32(version);
    put32(static_cast<uint32_t>(values.size()));
    blob.insert(blob.end(), area.bytes().begin(), area.bytes().end());
    if (blob.size() > UINT32_MAX) throw std::invalid_argument("section blob: over 4 GiB");
    return blob;
}

}  // namespace simhost::section_blob
