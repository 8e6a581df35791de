// Writing a configuration section blob the way the directory stores it: the section name
// in UTF-16LE, marker, version and value count, then the 32-bit image of the property
// value array with offsets in place of pointers. The kestdata tool writes its sections
// with this, and tests build their blobs with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "simhost/mapi_props.h"

namespace simhost::section_blob {

inline constexpr uint32_t marker = 0x10101010;
inline constexpr uint32_t version = 1;

// The blob of one section. Records come first, then the data of each value in record
// order, unpadded; a multi-valued value's element array precedes its elements' data.
// Throws std::invalid_argument for a type the format does not list, a null pointer where
// data is needed, or a blob that would not fit 32-bit offsets.
std::vector<uint8_t> encode(std::u16string_view name, std::span<const SPropValue> values);

// The same blob made a value at a time, for values read one by one that are never held
// all at once: each value's bytes are copied in as it is added, so the caller may free its
// data at once. Memory is that of the blob, twice at most while it is finished.
class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Adds the next value; std::invalid_argument as for encode, after which the writer
    // holds a part of the value and is of no further use.
    void add(const SPropValue& value);
    // The bytes the values take so far.
    std::size_t size() const;
    // The blob; the writer is left empty.
    std::vector<uint8_t> finish(std::u16string_view name);

private:
    struct Areas;
    std::unique_ptr<Areas> areas_;
};

}  // namespace simhost::section_blob
