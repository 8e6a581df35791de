// Ordering of two property values of one type, as tables use it for restrictions and
// sorting.
#pragma once

#include <optional>

#include "simhost/mapi_props.h"

namespace simhost::mapi {

// Whether values of this type can be compared.
bool comparable_type(ULONG propType);
// <0, 0 or >0 for two values of the same comparable type; nothing otherwise. Strings
// compare without regard to ASCII letter case, binaries byte by byte and then by length.
std::optional<int> compare_values(const SPropValue& first, const SPropValue& second);

}  // namespace simhost::mapi
