// A directory object opened through MAPI: a property object over the directory's row,
// read afresh at every call, so changes by other processes (the administration tool
// writing the agent's configuration) show at once.
#pragma once

#include <cstdint>

#include "simhost/mapi_prop.h"

namespace simhost::mapi {

// A new object for the directory object with that id, one reference for the caller.
IMAPIProp* new_directory_object(int64_t objectId);

}  // namespace simhost::mapi
