// The services that depend on a service, directly or through others, in the order in
// which they can be stopped.
#pragma once

#include <string_view>
#include <vector>

#include "advapi/service_records.h"

namespace simhost::services {

// Every service of the computer that depends on `name`, brought up to date, each before
// every service it depends on (deepest first); services named as dependencies that do not
// exist are passed over, and a cycle is walked once.
std::vector<ServiceRecord> dependents_in_stop_order(machine::Database& database, const machine::Computer& computer,
                                                    std::string_view name);

}  // namespace simhost::services
