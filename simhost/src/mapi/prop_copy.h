// Deep copies of property value arrays into one block: the array first, then the data
// its values point to, every pointer aimed inside the block.
#pragma once

#include <cstddef>
#include <span>

#include "simhost/mapi_props.h"

namespace simhost::mapi {

// S_OK and the bytes a copy of `values` needs; MAPI_E_INVALID_PARAMETER for a type that
// cannot be copied or a null pointer where data is needed.
SCODE measure_props(std::span<const SPropValue> values, std::size_t* size);
// Copies `values` into `block`, which holds the bytes measure_props gave (aligned for
// SPropValue). The copy is an array of values.size() SPropValue at the block's start.
void copy_props(std::span<const SPropValue> values, void* block);

}  // namespace simhost::mapi
