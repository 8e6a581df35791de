// Where the process of a started service takes its controls. Every start draws a fresh name
// at random, so that no other user of the host can work it out and take it before the
// service does; the name is kept in the machine database, which only its owner can read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/database.h"

namespace simhost::services {

// Draws the endpoint name for a new start of the service and records it in place of the
// last one. Part of the caller's transaction when it has one.
std::string assign_control_endpoint(machine::Database& database, int64_t serviceId);

// The endpoint name of the service's latest start; nullopt when it was never started.
std::optional<std::string> control_endpoint(machine::Database& database, int64_t serviceId);

}  // namespace simhost::services
