// Property values as the machine database keeps them: one column value each. Whole
// numbers (PT_I2, PT_LONG, PT_BOOLEAN, PT_ERROR, PT_I8, PT_CURRENCY, PT_SYSTIME) are
// integers, floating values reals, PT_STRING8 text (UTF-8, like all text the database
// keeps), PT_UNICODE (UTF-16LE), PT_BINARY and PT_CLSID blobs; a multi-valued property is
// a blob of a 32-bit element count and, for each element, its 32-bit byte count and bytes
// (an 8-bit string in UTF-8 without its NUL).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "machine/database.h"
#include "simhost/mapi_props.h"

namespace simhost::mapi {

// The column value of a property; std::invalid_argument for a type that is not kept.
machine::Value to_column(const SPropValue& value);

// Keeps the data that values read back from columns point to, for as long as it lives.
// Small pieces share larger blocks: a table batch makes a few for each of its rows.
class PropertyArena {
public:
    void* keep(std::vector<std::byte> bytes);
    // Zeroed room of at least `size` bytes on an 8-byte boundary, as every property's
    // elements need.
    void* allocate(std::size_t size);

private:
    // Moving a kept vector keeps its bytes where they are; none is made before it is needed.
    std::vector<std::vector<std::byte>> kept_;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* shared_ = nullptr;  // the block small pieces are taken from
    std::size_t used_ = 0;         // of the shared block
};

// The property `tag` read back from its column value, its data in `arena`;
// std::invalid_argument when the column does not hold a value of the tag's type.
SPropValue from_column(ULONG tag, const machine::Value& column, PropertyArena& arena);

// The elements of a multi-valued column, for tools that edit one without MAPI.
std::vector<machine::Blob> unpack_elements(const machine::Blob& column);
machine::Blob pack_elements(const std::vector<machine::Blob>& elements);

}  // namespace simhost::mapi
