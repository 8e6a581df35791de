// A message service as the system directory's MAPISVC.INF describes it: what
// CreateMsgService reads to add the service to a profile.
#pragma once

#include <string_view>
#include <variant>

#include "machine/profile_store.h"
#include "simhost/wintypes.h"

namespace simhost::mapi {

// The service `name` with fresh identifiers, or the MAPI error that CreateMsgService gives.
std::variant<machine::MessageService, SCODE> read_service_description(std::string_view name,
                                                                      std::string_view displayName);

}  // namespace simhost::mapi
