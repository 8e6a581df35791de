// Writing a configuration section blob the way the directory stores it: the section name
// in UTF-16LE, marker, version and value count, then the 32-bit image of the property
// value array with offsets in place of pointers. The kestdata tool writes its sections
// with this, and tests build their blobs with it.
#pragma once

#include <cstdint>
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

}  // namespace simhost::section_blob
