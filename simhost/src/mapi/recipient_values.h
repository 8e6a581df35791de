// The values of a recipient as the address book gives them, in a container's contents
// table and to ResolveName: entry ID, display name, DN as e-mail address, address type,
// display type and object type, without those the organisation file withholds.
#pragma once

#include <vector>

#include "machine/database.h"
#include "machine/directory.h"
#include "mapi/stored_value.h"
#include "simhost/mapi_props.h"

namespace simhost::mapi {

std::vector<SPropValue> recipient_values(machine::Database& database, const machine::DirectoryObject& recipient,
                                         PropertyArena& arena);

}  // namespace simhost::mapi
