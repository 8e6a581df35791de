// The message service administration object of one profile.
#pragma once

#include <string>

#include "simhost/mapi_admin.h"

namespace simhost::mapi {

// A new object for the profile of that (stored) name, with one reference for the caller.
IMsgServiceAdmin* new_service_admin(std::string profileName);

}  // namespace simhost::mapi
